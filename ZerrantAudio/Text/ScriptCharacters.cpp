#include "ZerrantAudio/Text/ScriptCharacters.h"

#include <unicode/utf8.h>

namespace zerrant {

namespace {

// Calls `outside` for each scalar (U_SENTINEL for an invalid sequence) and
// stops at the first true.
template <typename Test>
bool anyScalar(std::string_view text, Test outside)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t at = 0;
    while (at < length) {
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        if (outside(c))
            return true;
    }
    return false;
}

} // namespace

bool containsNonLatinCharacters(std::string_view text)
{
    return anyScalar(text, [](UChar32 c) {
        const bool latin = (c >= 0x20 && c <= 0x7F) || (c >= 0xA0 && c <= 0x24F) || (c >= 0x300 && c <= 0x36F)
            || (c >= 0x1E00 && c <= 0x1EFF);
        return !latin;
    });
}

bool containsNonCyrillicCharacters(std::string_view text)
{
    return anyScalar(text, [](UChar32 c) {
        if (c >= 0x400 && c <= 0x4FF)
            return false;
        const bool asciiLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return asciiLetter || c < 0x20 || c >= 0x80;
    });
}

} // namespace zerrant
