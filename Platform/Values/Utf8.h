#pragma once

#include <string>

namespace platform {

// The code point in UTF-8, one to four bytes.
void appendUtf8(std::string& out, char32_t codePoint);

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
