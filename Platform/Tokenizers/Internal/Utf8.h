#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::tokenizers {

// The UTF-8 characters (code points) of valid text, one string each.
std::vector<std::string> splitCharacters(std::string_view text);
// One code point as UTF-8.
std::string encodeCodePoint(char32_t codePoint);

} // namespace platform::tokenizers
