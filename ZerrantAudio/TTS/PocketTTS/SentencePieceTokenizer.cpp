/*
 * Builds lookup tables from the model's pieces, then splits text into the pieces with the highest
 * total score. An id is the piece's index in pieces_. Matching goes through scalarsToId_, so
 * lengths and positions count Unicode scalars, not bytes.
 */
#include "ZerrantAudio/TTS/PocketTTS/SentencePieceTokenizer.h"

#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerrant {

namespace {

constexpr char32_t wordBoundaryMark = U'\u2581';

} // namespace

SentencePieceTokenizer::SentencePieceTokenizer(std::span<const uint8_t> modelData)
    : pieces_(SentencePieceProto::parsePieces(modelData))
{
    pieceToId_.reserve(pieces_.size());
    scalarsToId_.reserve(pieces_.size());
    for (size_t id = 0; id < pieces_.size(); ++id) {
        pieceToId_[pieces_[id].piece] = int64_t(id);
        auto scalars = platform::codePoints(pieces_[id].piece);
        maxPieceLength_ = std::max<int64_t>(maxPieceLength_, int64_t(scalars.size()));
        scalarsToId_[std::move(scalars)] = int64_t(id);
    }
}

std::vector<int64_t> SentencePieceTokenizer::encode(std::string_view text) const
{
    if (text.empty())
        return {};
    std::u32string scalars(1, wordBoundaryMark);
    for (char32_t c : platform::codePoints(text))
        scalars.push_back(c == U' ' ? wordBoundaryMark : c);
    const size_t n = scalars.size();

    constexpr float unreachable = -std::numeric_limits<float>::infinity();
    // best[i] is the highest score of any split of the first i scalars; back[i] holds the last
    // piece of that split and where it starts.
    std::vector<float> best(n + 1, unreachable);
    std::vector<std::pair<int64_t, size_t>> back(n + 1, {0, 0});
    best[0] = 0.0f;
    std::u32string candidate;
    for (size_t i = 0; i < n; ++i) {
        if (best[i] == unreachable || std::isnan(best[i]))
            continue;
        const size_t longest = std::min<size_t>(size_t(maxPieceLength_), n - i);
        // Starts at 1, so an empty piece is never matched and each step moves forward.
        for (size_t length = 1; length <= longest; ++length) {
            candidate.assign(scalars, i, length);
            auto found = scalarsToId_.find(candidate);
            if (found == scalarsToId_.end())
                continue;
            const float score = pieces_[size_t(found->second)].score + best[i];
            // On a tie the earlier start stays, which means the longer last piece. With "a" and
            // "b" at -2 and "ab" at -3, "ab" wins over -4.
            if (score > best[i + length]) {
                best[i + length] = score;
                back[i + length] = {found->second, i};
            }
        }
    }

    std::vector<int64_t> ids;
    if (best[n] == unreachable) {
        for (char32_t c : scalars) {
            auto found = scalarsToId_.find(std::u32string(1, c));
            if (found != scalarsToId_.end())
                ids.push_back(found->second);
        }
        return ids;
    }
    // Follows the starts back from the end, so ids come out last first and need the reversal.
    for (size_t position = n; position > 0;) {
        ids.push_back(back[position].first);
        position = back[position].second;
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
}

} // namespace zerrant
