#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode measures of UTF-8 text, by ICU's character database: code points
// and their properties, and user-perceived characters (grapheme clusters).
// Ill-formed input reads as U+FFFD for each ill-formed sequence, as ICU's
// conversions have it (Platform/Values/Utf8.h checks well-formedness).
namespace platform {

std::u32string codePoints(std::string_view text);
std::string fromCodePoints(std::u32string_view codePoints);
// Between UTF-8 and UTF-16 (UTF-16 units are what a QString counts).
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);

// The White_Space property: spaces, tabs and line ends.
bool isWhiteSpace(char32_t c);
// General category Zs: spaces, not tabs or line ends.
bool isSpaceSeparator(char32_t c);
// General categories P*.
bool isPunctuation(char32_t c);
// General categories L, M and N: letters, marks and numbers.
bool isAlphanumeric(char32_t c);
// LF, VT, FF, CR, NEL, and the line and paragraph separators.
bool isLineEnd(char32_t c);
// General category Cc: the C0 and C1 controls and DEL.
bool isControl(char32_t c);
// General category Cf: invisible format characters (soft hyphen, zero-width
// joiner, direction marks, byte order mark).
bool isFormat(char32_t c);
// General categories L and M, each alone.
bool isLetter(char32_t c);
bool isMark(char32_t c);
// General category Nd: decimal digits of any script, not other numbers.
bool isDecimalDigit(char32_t c);
// Any numeric type: decimal digits, letter numbers (Roman numerals), other
// numbers (fractions, superscripts) and the numeric ideographs.
bool isNumeric(char32_t c);
// The Emoji property (which the digits, "#" and "*" have too) and the
// Emoji_Presentation property (shown as emoji by default).
bool isEmoji(char32_t c);
bool isEmojiPresentation(char32_t c);

// White space (isWhiteSpace) removed from both ends.
std::string trimmingWhitespace(std::string_view text);
size_t alphanumericCount(std::string_view text);
// The text cut at every code point of a kind, empty pieces dropped.
std::vector<std::string> splitAtWhitespace(std::string_view text);
std::vector<std::string> splitAtNonAlphanumerics(std::string_view text);
std::vector<std::string> splitAtLineEnds(std::string_view text);

// User-perceived characters (grapheme clusters), in order.
std::vector<std::string> characters(std::string_view text);
size_t characterCount(std::string_view text);
// The first `count` characters; never cuts a character.
std::string characterPrefix(std::string_view text, size_t count);
// The longest prefix of at most `maximumBytes` UTF-8 bytes that ends at a
// character boundary.
std::string characterPrefixWithinBytes(std::string_view text, size_t maximumBytes);


} // namespace platform
