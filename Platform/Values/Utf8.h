#pragma once

#include <string>

namespace platform {

// The code point in UTF-8, one to four bytes.
void appendUtf8(std::string& out, char32_t codePoint);

// The value of one hexadecimal digit (either case); -1 for any other character.
int hexDigitValue(char c);

} // namespace platform
