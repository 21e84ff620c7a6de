/*
 * Lists the languages as an enum and ties each to its two-letter code in one constexpr table,
 * which serves both directions: enum to code through rawValue, and code to enum through
 * magpieLanguageFromRawValue.
 */
#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace zerrant {

// A new language needs an enumerator here and a table entry below, with the table size raised from
// 8.
enum class MagpieLanguage {
    english,
    spanish,
    german,
    french,
    italian,
    vietnamese,
    mandarin,
    hindi
};

namespace MagpieLanguages {
inline constexpr platform::RawValueTable<MagpieLanguage, 8> rawValues{"MagpieLanguage", {{
                                                                                            {MagpieLanguage::english, "en"},
                                                                                            {MagpieLanguage::spanish, "es"},
                                                                                            {MagpieLanguage::german, "de"},
                                                                                            {MagpieLanguage::french, "fr"},
                                                                                            {MagpieLanguage::italian, "it"},
                                                                                            {MagpieLanguage::vietnamese, "vi"},
                                                                                            {MagpieLanguage::mandarin, "zh"},
                                                                                            {MagpieLanguage::hindi, "hi"},
                                                                                        }}};
// Taken from the table, so the list of languages cannot drift from the codes.
inline constexpr auto allCases = rawValues.allCases();
} // namespace MagpieLanguages

// Spanish gives "es", for example.
inline constexpr std::string_view rawValue(MagpieLanguage language) { return MagpieLanguages::rawValues.rawValue(language); }
// Exact, case-sensitive two-letter codes only.
inline constexpr std::optional<MagpieLanguage> magpieLanguageFromRawValue(std::string_view raw)
{
    // An unknown code gives nullopt instead of an error, so the caller decides what to do: "hi"
    // gives hindi, while "HI" and "hi-IN" give nullopt.
    return MagpieLanguages::rawValues.fromRawValue(raw);
}

} // namespace zerrant
