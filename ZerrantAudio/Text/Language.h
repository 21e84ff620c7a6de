#pragma once

#include "ZerrantAudio/Support/RawValues.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zerrant {

enum class Script {
    latin,
    cyrillic
};

// The European languages a recogniser can be asked to keep to (ISO 639-1 codes).
enum class Language {
    english,
    spanish,
    french,
    german,
    italian,
    portuguese,
    romanian,
    polish,
    czech,
    slovak,
    slovenian,
    croatian,
    bosnian,
    russian,
    ukrainian,
    belarusian,
    bulgarian,
    serbian,
};

constexpr platform::RawValueTable<Language, 18> rawValueTable(Language)
{
    return {"Language", {{
        {Language::english, "en"},
        {Language::spanish, "es"},
        {Language::french, "fr"},
        {Language::german, "de"},
        {Language::italian, "it"},
        {Language::portuguese, "pt"},
        {Language::romanian, "ro"},
        {Language::polish, "pl"},
        {Language::czech, "cs"},
        {Language::slovak, "sk"},
        {Language::slovenian, "sl"},
        {Language::croatian, "hr"},
        {Language::bosnian, "bs"},
        {Language::russian, "ru"},
        {Language::ukrainian, "uk"},
        {Language::belarusian, "be"},
        {Language::bulgarian, "bg"},
        {Language::serbian, "sr"},
    }}};
}

// Latin for English to Bosnian, Cyrillic for Russian to Serbian.
inline Script script(Language language)
{
    return static_cast<int>(language) <= static_cast<int>(Language::bosnian) ? Script::latin : Script::cyrillic;
}

// Among a decoder step's top candidates, the best-scoring token written in the
// script (word markers "▁" ignored), with its softmax probability over all
// candidates; none when no candidate is in the vocabulary and the script.
std::optional<std::pair<int64_t, float>> bestCandidate(std::span<const int64_t> topKIds,
    std::span<const float> topKLogits, const std::unordered_map<int64_t, std::string>& vocabulary, Script script);

} // namespace zerrant
