#pragma once

#include <optional>
#include <string>
#include <string_view>

// Pinyin in its two written forms (tone marks on the vowels, or a trailing
// tone digit) brought to one canonical syllable.
namespace zerrant::MandarinPinyinNormalizer {

struct Syllable {
    // Lower-case letters a to z, ü written "v".
    std::string base;
    // 1 to 4, or 5 for the neutral tone.
    int tone = 5;
    bool erhua = false;

    friend bool operator==(const Syllable&, const Syllable&) = default;
};

// Marked vowels become their plain letter and set the tone (the last marked
// one decides); everything else is copied as it is, case included. Without
// a mark the tone is 5.
Syllable fromToneMarks(std::string_view pinyin);

// "zhong1", "LV4", "nü3": letters (lower-cased, ü read as v) followed by one
// digit 1 to 5; none for anything else.
std::optional<Syllable> parseNumbered(std::string_view pinyin);

} // namespace zerrant::MandarinPinyinNormalizer
