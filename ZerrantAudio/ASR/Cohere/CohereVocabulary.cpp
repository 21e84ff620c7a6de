/*
 * Loads an id-to-piece map from a folder's JSON and turns generated ids back into text. detokenize
 * looks up each id, collects the values of byte pieces, and decodes them together once an ordinary
 * piece or the end arrives. Word-start marks are turned into spaces only in the joined text.
 */
#include "ZerrantAudio/ASR/Cohere/CohereVocabulary.h"

#include "ZerrantAudio/ASR/Cohere/CohereAsrError.h"
#include "ZerrantAudio/ASR/PieceText.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Utf8.h"

namespace zerrant::CohereVocabulary {

namespace {

// Ids below it are the unknown, no-speech, pad, end and start tokens.
constexpr int64_t cohereFirstTextId = 5;

} // namespace

AsrVocabulary load(const std::filesystem::path& folder)
{
    const auto json = platform::parseJson(platform::readFile(folder / "vocab.json"));
    std::optional<AsrVocabulary> vocabulary;
    if (json.is_object())
        vocabulary = asrVocabularyFromJson(json);
    if (!vocabulary)
        throw CohereAsrError::modelNotFound("Invalid vocab.json format");
    return std::move(*vocabulary);
}

std::optional<uint8_t> byteValue(std::string_view piece)
{
    // Exactly six characters are needed: "<0xE2>" gives 14 * 16 + 2 = 226, while "<0xA>" is no
    // byte and stays ordinary text.
    if (piece.size() != 6 || !piece.starts_with("<0x") || piece.back() != '>')
        return std::nullopt;
    const int high = platform::hexDigitValue(piece[3]);
    const int low = platform::hexDigitValue(piece[4]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<uint8_t>(high * 16 + low);
}

std::string detokenize(std::span<const int64_t> ids, const AsrVocabulary& vocabulary)
{
    if (ids.empty())
        return {};
    std::string text;
    // A character may span several byte pieces: <0xC3> and <0xA9> decode together to "é", but one
    // by one each would be a bad sequence.
    std::string pendingBytes;
    const auto flush = [&] {
        if (!pendingBytes.empty())
            text += platform::decodeLossy(pendingBytes);
        pendingBytes.clear();
    };
    for (const int64_t id : ids) {
        if (id < cohereFirstTextId)
            continue;
        const auto found = vocabulary.find(id);
        // Skipped pieces do not flush, so bytes on either side of one still join.
        if (found == vocabulary.end() || found->second.empty() || found->second.starts_with("<|"))
            continue;
        if (const auto byte = byteValue(found->second)) {
            pendingBytes.push_back(static_cast<char>(*byte));
            continue;
        }
        flush();
        text += found->second;
    }
    flush();
    return platform::trimmingHorizontalWhitespace(wordStartsAsSpaces(text));
}

} // namespace zerrant::CohereVocabulary
