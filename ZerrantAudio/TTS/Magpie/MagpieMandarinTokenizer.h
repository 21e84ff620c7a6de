#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLanguageTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenTable.h"

#include <filesystem>

namespace zerrant {

// Mandarin without a word segmenter: longest known phrase, else the
// character's pinyin, else a letter's token, else the character itself.
class MagpieMandarinTokenizer : public MagpieLanguageTokenizer {
public:
    explicit MagpieMandarinTokenizer(const std::filesystem::path& tokenizerDir);

    MagpieLanguage language() const override { return MagpieLanguage::mandarin; }
    std::vector<int32_t> encode(std::string_view text) const override;
    std::vector<int32_t> encodeIpaTokens(const std::vector<std::string>& tokens) const override;

    // Each syllable's phoneme ids, then its tone id when it ends in a digit.
    void encodePinyin(const std::vector<std::string>& syllables, std::vector<int32_t>& ids) const;

    size_t maxPhraseLength() const { return maxPhraseLength_; }

private:
    MagpieTokenTable::StringLists phraseDict_;
    MagpieTokenTable::StringLists charDict_;
    MagpieTokenTable::StringLists pinyinDict_;
    MagpieTokenTable::Strings toneDict_;
    MagpieTokenTable::Strings asciiLetterDict_;
    MagpieTokenTable::Token2Id token2id_;
    size_t maxPhraseLength_ = 1;
};

} // namespace zerrant
