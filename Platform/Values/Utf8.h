#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The code point in UTF-8, one to four bytes.
void appendUtf8(std::string& out, char32_t codePoint);

// The length of the well-formed UTF-8 sequence at byte `i` (1 to 4), or the
// negative count of bytes of its maximal ill-formed subpart. Overlong forms,
// surrogates and values above U+10FFFF are ill-formed. `i` must be inside.
int utf8SequenceAt(std::string_view bytes, std::size_t i);
// Whether every byte is ASCII (below 0x80): such text is well-formed and in
// every Unicode normal form, and each byte is one character.
constexpr bool isAscii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
// The bytes with each maximal ill-formed subsequence replaced by one U+FFFD.
std::string decodeLossy(std::string_view bytes);
// The same with each U+0000 replaced by U+FFFD too: text handed on as a C
// string, which a NUL would cut short.
std::string decodeLossyWithoutNul(std::string_view bytes);

// The value of one hexadecimal digit (either case); -1 for any other character.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace platform
