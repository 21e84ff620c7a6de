#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLanguageTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenTable.h"

#include <filesystem>

namespace zerrant {

// English, Spanish, German, Italian and Vietnamese: dictionary words become
// their phonemes, other words (and German heteronyms) are spelled.
class MagpiePhonemeTokenizer : public MagpieLanguageTokenizer {
public:
    struct Piece {
        bool isWord = false;
        std::string text;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    MagpiePhonemeTokenizer(MagpieLanguage language, const std::filesystem::path& tokenizerDir);

    MagpieLanguage language() const override { return language_; }
    std::vector<int32_t> encode(std::string_view text) const override;
    std::vector<int32_t> encodeIpaTokens(const std::vector<std::string>& tokens) const override;

    // Maximal runs of letters, and one separator per other character (" "
    // for every whitespace character).
    static std::vector<Piece> splitPieces(std::string_view text);

private:
    void spell(const std::string& word, std::vector<int32_t>& ids) const;

    MagpieLanguage language_;
    MagpieTokenTable::StringLists phonemeDict_;
    MagpieTokenTable::StringSet heteronyms_;
    MagpieTokenTable::Token2Id token2id_;
};

} // namespace zerrant
