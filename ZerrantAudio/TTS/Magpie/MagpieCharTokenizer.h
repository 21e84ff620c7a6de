#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLanguageTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenTable.h"

#include <filesystem>

namespace zerrant {

// French and Hindi: one id per character the vocabulary holds.
class MagpieCharTokenizer : public MagpieLanguageTokenizer {
public:
    MagpieCharTokenizer(MagpieLanguage language, const std::filesystem::path& tokenizerDir);

    MagpieLanguage language() const override { return language_; }
    std::vector<int32_t> encode(std::string_view text) const override;
    std::vector<int32_t> encodeIpaTokens(const std::vector<std::string>& tokens) const override;

private:
    MagpieLanguage language_;
    MagpieTokenTable::Token2Id token2id_;
};

// The ids of the tokens in order; throws invalidConstants naming the first
// token outside the table and the language's code.
std::vector<int32_t> encodeVocabularyTokens(const MagpieTokenTable::Token2Id& token2id,
    const std::vector<std::string>& tokens, std::string_view languageCode);

} // namespace zerrant
