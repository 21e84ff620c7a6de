#pragma once

#include "ZerrantAudio/Support/RawValues.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zerrant::CohereAsrConfig {

// The languages the Cohere model transcribes, by ISO 639-1 code.
enum class Language {
    english,
    french,
    german,
    spanish,
    italian,
    portuguese,
    dutch,
    polish,
    greek,
    arabic,
    japanese,
    chinese,
    vietnamese,
    korean,
};

constexpr platform::RawValueTable<Language, 14> rawValueTable(Language)
{
    return {"CohereAsrConfig.Language", {{
        {Language::english, "en"},
        {Language::french, "fr"},
        {Language::german, "de"},
        {Language::spanish, "es"},
        {Language::italian, "it"},
        {Language::portuguese, "pt"},
        {Language::dutch, "nl"},
        {Language::polish, "pl"},
        {Language::greek, "el"},
        {Language::arabic, "ar"},
        {Language::japanese, "ja"},
        {Language::chinese, "zh"},
        {Language::vietnamese, "vi"},
        {Language::korean, "ko"},
    }}};
}

std::string_view englishName(Language language);
// The vocabulary id of the language's token.
int64_t tokenId(Language language);
// The decoder's ten-token prompt; the language token stands twice.
std::array<int64_t, 10> promptSequence(Language language);

} // namespace zerrant::CohereAsrConfig
