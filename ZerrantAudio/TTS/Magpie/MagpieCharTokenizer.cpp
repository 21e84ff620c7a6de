/*
 * Turns text or ready-made tokens into ids by looking them up in a table loaded once, in the
 * constructor. Plain text is looked up character by character and tolerates gaps in the
 * vocabulary. Override tokens take the strict path through encodeVocabularyTokens, where a gap is
 * an error.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieCharTokenizer.h"

#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizerFiles.h"

#include "Platform/Text/UnicodeText.h"

namespace zerrant {

std::vector<int32_t> encodeVocabularyTokens(const MagpieTokenTable::Token2Id& token2id,
    const std::vector<std::string>& tokens, std::string_view languageCode)
{
    std::vector<int32_t> ids;
    ids.reserve(tokens.size());
    for (const auto& token : tokens) {
        const auto* id = MagpieTokenTable::find(token2id, token);
        // Throwing here drops the ids gathered so far, so a caller never sees a partial list.
        if (!id)
            throw MagpieError::invalidConstants(
                "IPA override token '" + token + "' is not in " + std::string(languageCode) + " token2id map");
        ids.push_back(*id);
    }
    return ids;
}

MagpieCharTokenizer::MagpieCharTokenizer(MagpieLanguage language, const std::filesystem::path& tokenizerDir)
    : language_(language)
    , token2id_(MagpieTokenTable::loadToken2Id(tokenizerDir / (MagpieTokenizerFiles::prefix(language) + "_token2id.json")))
{
}

std::vector<int32_t> MagpieCharTokenizer::encode(std::string_view text) const
{
    // Characters outside the table add nothing, so the result can be shorter than the text, or
    // empty.
    std::vector<int32_t> ids;
    for (const auto& character : platform::characters(text))
        if (const auto* id = MagpieTokenTable::find(token2id_, character))
            ids.push_back(*id);
    return ids;
}

std::vector<int32_t> MagpieCharTokenizer::encodeIpaTokens(const std::vector<std::string>& tokens) const
{
    return encodeVocabularyTokens(token2id_, tokens, rawValue(language_));
}

} // namespace zerrant
