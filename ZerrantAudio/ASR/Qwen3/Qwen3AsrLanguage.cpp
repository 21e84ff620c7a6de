/*
 * Maps languages to English names and text back to languages.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrLanguage.h"

#include "Platform/Text/TextCase.h"

#include <array>
#include <string>

namespace zerrant::Qwen3AsrConfig {

namespace {

// Indexed by enumerator value, so the order must follow Language exactly: german is 4 and entry 4
// is "German". A missing name would still compile and leave an empty last entry.
constexpr std::array<std::string_view, 30> qwen3EnglishNames{
    "Chinese",
    "English",
    "Cantonese",
    "Arabic",
    "German",
    "French",
    "Spanish",
    "Portuguese",
    "Indonesian",
    "Italian",
    "Korean",
    "Russian",
    "Thai",
    "Vietnamese",
    "Japanese",
    "Turkish",
    "Hindi",
    "Malay",
    "Dutch",
    "Swedish",
    "Danish",
    "Finnish",
    "Polish",
    "Czech",
    "Filipino",
    "Persian",
    "Greek",
    "Hungarian",
    "Macedonian",
    "Romanian",
};

} // namespace

std::string_view englishName(Language language) { return qwen3EnglishNames[static_cast<size_t>(language)]; }

std::optional<Language> languageFrom(std::string_view text)
{
    const std::string lowered = platform::lowercased(text);
    // Codes go first: "DE" becomes "de" and matches here, while "German" falls through to the
    // names.
    if (const auto language = fromRawValue<Language>(lowered))
        return language;
    for (const auto language : allCases<Language>)
        if (platform::lowercased(englishName(language)) == lowered)
            return language;
    return std::nullopt;
}

} // namespace zerrant::Qwen3AsrConfig
