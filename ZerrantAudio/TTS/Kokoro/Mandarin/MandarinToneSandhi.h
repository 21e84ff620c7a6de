#pragma once

#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinNormalizer.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zerrant {

namespace MandarinToneSandhiPOS {
// The numeral tag, the only one a rule tests.
inline constexpr std::string_view numeral = "m";
} // namespace MandarinToneSandhiPOS

// Spoken tones from citation tones: 不 and 一 before other tones, and runs of
// third tones. Only the tones change.
namespace MandarinToneSandhi {

// Half-open range of syllable positions of one word.
using WordRange = std::pair<size_t, size_t>;

// From the syllables alone.
void applyBasic(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);

// With the words (in text order) and one tag per word: A不A keeps 不, a
// numeral 一 standing alone keeps its tone, and third-tone runs stop at word
// ends before the boundary rule runs. Ranges outside the list are ignored and
// a word without a tag counts as untagged.
void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables, const std::vector<WordRange>& words,
    const std::vector<std::string>& tags);

} // namespace MandarinToneSandhi

} // namespace zerrant
