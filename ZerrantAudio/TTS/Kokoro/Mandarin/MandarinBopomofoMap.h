#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Pinyin syllables written in the Mandarin voice's phoneme alphabet: one
// letter for the initial, one symbol for the final, an optional erhua letter
// and the tone digit.
namespace zerrant::MandarinBopomofoMap {

using Pair = std::pair<std::string_view, std::string_view>;

// Pinyin initial → bopomofo letter.
extern const std::array<Pair, 21> initials;
// Pinyin final → letter or the single symbol the vocabulary uses for it.
extern const std::array<Pair, 38> finals;
// The initials in the order a syllable is tested for them (two letters first).
extern const std::array<std::string_view, 21> initialPrefixes;
// The characters the front end passes through as punctuation (space included).
extern const std::array<std::string_view, 15> punctuation;

bool isPunctuation(std::string_view character);

// The written form of a syllable that begins with y or w ("yi" → "i",
// "wu" → "u", "yuan" → "van"); any other base unchanged.
std::string expandZeroInitial(std::string_view base);
// i after z, c, s reads "ii"; after zh, ch, sh, r "iii".
std::string adjustApicalFinal(std::string_view initial, std::string_view final);

// The token, or none when the syllable cannot be written (unknown initial or
// final, empty base). Tones outside 1 to 5 add no digit.
std::optional<std::string> encode(std::string_view base, int tone, bool erhua);

} // namespace zerrant::MandarinBopomofoMap
