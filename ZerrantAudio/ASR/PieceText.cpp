/*
 * Joins vocabulary pieces and turns their word-start marks into spaces in one pass over the bytes.
 */
#include "ZerrantAudio/ASR/PieceText.h"

#include "Platform/Text/TextCase.h"

namespace zerrant {

std::string ctcTokensToText(std::span<const int64_t> tokens, const CtcVocabulary& vocabulary)
{
    std::string joined;
    for (const int64_t token : tokens)
        if (const auto found = vocabulary.find(token); found != vocabulary.end())
            joined += found->second;
    // Marks become spaces before trimming, so the first word's mark leaves no leading space:
    // "▁he", "llo", "▁you" give "hello you".
    return platform::trimmingHorizontalWhitespace(wordStartsAsSpaces(joined));
}

std::string wordStartsAsSpaces(std::string_view pieces)
{
    std::string text;
    text.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size();) {
        if (pieces.substr(i).starts_with(kCtcWordStart)) {
            text += ' ';
            i += kCtcWordStart.size();
        } else {
            text += pieces[i++];
        }
    }
    return text;
}

} // namespace zerrant
