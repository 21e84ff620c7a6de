/*
 * Defines the closed set of transcription languages and ties each one to a short code in a table
 * usable at compile time. The platform helpers brought in by the using lines work on values, codes
 * and the list of cases, while the two declared functions deal with English names and loosely
 * written text. Position matters as well as name: the enumerators count from 0 and index a
 * separate list of English names.
 */
#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace zerrant::Qwen3AsrConfig {

// The languages the recogniser can be told to transcribe; the raw value is
// the language code.
enum class Language {
    // No enumerator has an explicit value, so inserting or moving one renumbers those after it.
    // The name list behind englishName must then change in the same way, and the count of 30
    // stands both there and in the table below.
    chinese,
    english,
    cantonese,
    arabic,
    german,
    french,
    spanish,
    portuguese,
    indonesian,
    italian,
    korean,
    russian,
    thai,
    vietnamese,
    japanese,
    turkish,
    hindi,
    malay,
    dutch,
    swedish,
    danish,
    finnish,
    polish,
    czech,
    filipino,
    persian,
    greek,
    hungarian,
    macedonian,
    romanian,
};

// The parameter is unnamed and never read: its type alone selects this overload.
constexpr platform::RawValueTable<Language, 30> rawValueTable(Language)
{
    // Codes are lower case, which languageFrom relies on after lowering its input. They are two
    // letters long except "yue" and "fil", so a fixed length must not be assumed.
    return {"Qwen3AsrConfig.Language", {{
                                           {Language::chinese, "zh"},
                                           {Language::english, "en"},
                                           {Language::cantonese, "yue"},
                                           {Language::arabic, "ar"},
                                           {Language::german, "de"},
                                           {Language::french, "fr"},
                                           {Language::spanish, "es"},
                                           {Language::portuguese, "pt"},
                                           {Language::indonesian, "id"},
                                           {Language::italian, "it"},
                                           {Language::korean, "ko"},
                                           {Language::russian, "ru"},
                                           {Language::thai, "th"},
                                           {Language::vietnamese, "vi"},
                                           {Language::japanese, "ja"},
                                           {Language::turkish, "tr"},
                                           {Language::hindi, "hi"},
                                           {Language::malay, "ms"},
                                           {Language::dutch, "nl"},
                                           {Language::swedish, "sv"},
                                           {Language::danish, "da"},
                                           {Language::finnish, "fi"},
                                           {Language::polish, "pl"},
                                           {Language::czech, "cs"},
                                           {Language::filipino, "fil"},
                                           {Language::persian, "fa"},
                                           {Language::greek, "el"},
                                           {Language::hungarian, "hu"},
                                           {Language::macedonian, "mk"},
                                           {Language::romanian, "ro"},
                                       }}};
}

using platform::allCases;
using platform::fromRawValue;
using platform::rawValue;

// "German" for german, and so on.
std::string_view englishName(Language language);

// The lenient lookup of a language hint: the lower-cased text as a code,
// else as an English name (EN, en, English and english all give english).
std::optional<Language> languageFrom(std::string_view text);

} // namespace zerrant::Qwen3AsrConfig
