#pragma once

#include <string_view>

namespace zerrant {

// True as soon as the text holds a scalar outside U+0020–U+007F,
// U+00A0–U+024F, U+0300–U+036F and U+1E00–U+1EFF (controls and U+0080–U+009F
// count as outside). Invalid UTF-8 counts as outside.
bool containsNonLatinCharacters(std::string_view text);

// True as soon as the text holds, outside U+0400–U+04FF, an ASCII letter, a
// scalar below U+0020 or one at or above U+0080. ASCII digits, punctuation and
// blanks do not count. Invalid UTF-8 counts.
bool containsNonCyrillicCharacters(std::string_view text);

} // namespace zerrant
