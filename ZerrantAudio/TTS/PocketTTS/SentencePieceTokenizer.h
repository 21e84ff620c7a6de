#pragma once

#include "ZerrantAudio/TTS/PocketTTS/SentencePieceProto.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zerrant {

// A unigram vocabulary read from a SentencePiece model file, encoding by a
// Viterbi search over the piece scores. Every kind of piece is matched
// alike: no unknown id, no byte fallback. Immutable once built; shared
// freely between threads.
class SentencePieceTokenizer {
public:
    // Throws SentencePieceProto::ParseError unchanged.
    explicit SentencePieceTokenizer(std::span<const uint8_t> modelData);

    const std::vector<SentencePieceProto::Piece>& pieces() const { return pieces_; }
    // Piece text → id; a later duplicate wins.
    const std::unordered_map<std::string, int64_t>& pieceToId() const { return pieceToId_; }
    // Unicode scalars of the longest piece (0 without pieces).
    int64_t maxPieceLength() const { return maxPieceLength_; }

    // Spaces become U+2581 and one U+2581 leads; nothing else is normalised.
    // Where no segmentation covers the text, each scalar is looked up alone
    // and those without a piece vanish. Never fails; "" gives no ids.
    std::vector<int64_t> encode(std::string_view text) const;

private:
    std::vector<SentencePieceProto::Piece> pieces_;
    std::unordered_map<std::string, int64_t> pieceToId_;
    std::unordered_map<std::u32string, int64_t> scalarsToId_;
    int64_t maxPieceLength_ = 0;
};

} // namespace zerrant
