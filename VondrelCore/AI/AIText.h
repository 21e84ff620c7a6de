#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode measures the text services and cloud clients share: what counts as
// white space, as a letter or digit, and as one character the user sees.
namespace vondrel::aitext {

// White space and line ends (the Unicode White_Space property) removed from
// both ends.
std::string trimmingWhitespace(std::string_view text);

// Code points of the Unicode general categories letter, mark and number.
bool isAlphanumeric(char32_t c);
size_t alphanumericCount(std::string_view text);

// The text cut at every code point of a kind, empty pieces dropped.
std::vector<std::string> splitAtWhitespace(std::string_view text);
std::vector<std::string> splitAtNonAlphanumerics(std::string_view text);
// Line ends: LF, VT, FF, CR, NEL, and the line and paragraph separators.
std::vector<std::string> splitAtLineEnds(std::string_view text);

// The pieces with `separator` between neighbours.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

// User-perceived characters (grapheme clusters).
size_t characterCount(std::string_view text);
// The first `count` characters; never cuts a character.
std::string characterPrefix(std::string_view text, size_t count);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

} // namespace vondrel::aitext
