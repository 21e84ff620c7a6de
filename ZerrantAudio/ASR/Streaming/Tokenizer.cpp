/*
 * A JSON vocabulary becomes two maps, one by name as written and one by numeric id; decoding looks
 * pieces up in the second.
 */
#include "ZerrantAudio/ASR/Streaming/Tokenizer.h"

#include "ZerrantAudio/ASR/PieceText.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Text/DecimalInteger.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Values/Json.h"

namespace zerrant {

Tokenizer::Tokenizer(const std::filesystem::path& vocabURL)
{
    const auto json = platform::parseJson(platform::readFile(vocabURL));
    if (!json.is_object())
        throw ASRError::processingFailed("Invalid vocabulary format");
    for (const auto& [name, piece] : json.items())
        if (!piece.is_string())
            throw ASRError::processingFailed("Invalid vocabulary format");
    // items() walks the file's order, so a later name for one id wins.
    for (const auto& [name, piece] : json.items()) {
        auto text = piece.get<std::string>();
        // "7" and "+7" are one id here but remain two entries in vocab_.
        if (const auto id = decimalInteger(name))
            idToToken_[*id] = text;
        // The move must come last, as the id map copies from text.
        vocab_[name] = std::move(text);
    }
}

std::string Tokenizer::decode(std::span<const int64_t> ids) const
{
    std::string joined;
    for (const auto id : ids)
        if (const auto found = idToToken_.find(id); found != idToToken_.end())
            joined += found->second;
    // Marks are replaced after joining and trimming comes last, so "▁he", "llo", "▁you" give
    // "hello you" without a leading space.
    return platform::trimmingHorizontalWhitespace(wordStartsAsSpaces(joined));
}

} // namespace zerrant
