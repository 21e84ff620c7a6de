#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zerrant {

// The nine languages of the multilingual G2P model; the raw value is the tag
// written in front of the word.
enum class MultilingualG2PLanguage {
    americanEnglish,
    britishEnglish,
    spanish,
    french,
    hindi,
    italian,
    japanese,
    brazilianPortuguese,
    mandarinChinese
};

inline constexpr std::array<MultilingualG2PLanguage, 9> allMultilingualG2PLanguages{
    MultilingualG2PLanguage::americanEnglish, MultilingualG2PLanguage::britishEnglish, MultilingualG2PLanguage::spanish,
    MultilingualG2PLanguage::french, MultilingualG2PLanguage::hindi, MultilingualG2PLanguage::italian,
    MultilingualG2PLanguage::japanese, MultilingualG2PLanguage::brazilianPortuguese, MultilingualG2PLanguage::mandarinChinese};

std::string_view rawValue(MultilingualG2PLanguage language);
// Exact, case-sensitive.
std::optional<MultilingualG2PLanguage> multilingualG2PLanguage(std::string_view rawValue);
// The language of a Kokoro voice identifier by its first two bytes
// ("af_heart" is American English); case-sensitive.
std::optional<MultilingualG2PLanguage> multilingualG2PLanguageOfVoice(std::string_view voice);

} // namespace zerrant
