/*
 * Maps a language to its tag, a tag to its language and a voice identifier to its language, all
 * through one constant table.
 */
#include "ZerrantAudio/TTS/Common/MultilingualG2PLanguage.h"

namespace zerrant {

namespace {

struct LanguageRow {
    MultilingualG2PLanguage language;
    std::string_view code;
    std::string_view femalePrefix;
    std::string_view malePrefix;
};

// Rows stand in the order of the enumerators because rawValue uses the enumerator's value as the
// index: hindi has the value 4 and must be the fifth row.
constexpr std::array<LanguageRow, 9> languageRows{{
    {MultilingualG2PLanguage::americanEnglish, "eng-us", "af", "am"},
    {MultilingualG2PLanguage::britishEnglish, "eng-uk", "bf", "bm"},
    {MultilingualG2PLanguage::spanish, "spa", "ef", "em"},
    {MultilingualG2PLanguage::french, "fra", "ff", "fm"},
    {MultilingualG2PLanguage::hindi, "hin", "hf", "hm"},
    {MultilingualG2PLanguage::italian, "ita", "if", "im"},
    {MultilingualG2PLanguage::japanese, "jpn", "jf", "jm"},
    {MultilingualG2PLanguage::brazilianPortuguese, "por-bz", "pf", "pm"},
    {MultilingualG2PLanguage::mandarinChinese, "cmn", "zf", "zm"},
}};

} // namespace

std::string_view rawValue(MultilingualG2PLanguage language) { return languageRows[static_cast<size_t>(language)].code; }

std::optional<MultilingualG2PLanguage> multilingualG2PLanguage(std::string_view rawValue)
{
    for (const auto& row : languageRows)
        if (row.code == rawValue)
            return row.language;
    return std::nullopt;
}

// What follows the first two bytes has no effect: "bm" and "bm_x" both give British English, while
// "Bm" gives nothing.
std::optional<MultilingualG2PLanguage> multilingualG2PLanguageOfVoice(std::string_view voice)
{
    // Both prefixes are ASCII, so two bytes are two characters whenever they match.
    if (voice.size() < 2)
        return std::nullopt;
    const std::string_view prefix = voice.substr(0, 2);
    for (const auto& row : languageRows)
        if (row.femalePrefix == prefix || row.malePrefix == prefix)
            return row.language;
    return std::nullopt;
}

} // namespace zerrant
