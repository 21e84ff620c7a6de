/*
 * Tests text for characters foreign to a script by decoding it to code points and stopping at the
 * first that fails. Empty text has none, so both tests then give false.
 */
#include "ZerrantAudio/Text/ScriptCharacters.h"

#include "Platform/Text/UnicodeText.h"

#include <algorithm>

namespace zerrant {

namespace {

// Whether any code point (U+FFFD for an ill-formed sequence) is `outside`.
template <typename Test>
bool anyScalar(std::string_view text, Test outside)
{
    const std::u32string points = platform::codePoints(text);
    return std::any_of(points.begin(), points.end(), outside);
}

} // namespace

bool containsNonLatinCharacters(std::string_view text)
{
    return anyScalar(text, [](char32_t c) {
        const bool latin = (c >= 0x20 && c <= 0x7F) || (c >= 0xA0 && c <= 0x24F) || (c >= 0x300 && c <= 0x36F)
            || (c >= 0x1E00 && c <= 0x1EFF);
        return !latin;
    });
}

bool containsNonCyrillicCharacters(std::string_view text)
{
    return anyScalar(text, [](char32_t c) {
        // The Cyrillic block has to be let through first, because the last test rejects everything
        // from U+0080 up. "да, 5" gives false, "é" gives true.
        if (c >= 0x400 && c <= 0x4FF)
            return false;
        const bool asciiLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return asciiLetter || c < 0x20 || c >= 0x80;
    });
}

} // namespace zerrant
