/*
 * Classifies code points by their Unicode properties and cuts UTF-8 text into pieces, counts and
 * prefixes. Most functions that walk text convert it to UTF-16, move by whole code points or by
 * ICU's grapheme boundaries, and turn the results back into UTF-8. The splitters share one loop
 * and differ only in their separator test. The functions that work on user-perceived characters
 * share one way of making a break iterator, which can be null and is tested before use.
 */
#include "Platform/Text/UnicodeText.h"

#include "Platform/Text/IcuString.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>

namespace platform {

using icutext::unicode;
using icutext::utf8;

namespace {

// Cuts at every code point the predicate accepts and drops the separators. Empty pieces are
// dropped too, so "  a  b" split at white space gives "a" and "b".
template <typename Predicate>
std::vector<std::string> splitAt(std::string_view text, Predicate isSeparator)
{
    const auto value = unicode(text);
    std::vector<std::string> pieces;
    int32_t start = 0;
    auto flush = [&](int32_t end) {
        if (end > start)
            pieces.push_back(utf8(icu::UnicodeString(value, start, end - start)));
    };
    for (int32_t i = 0; i < value.length(); i = value.moveIndex32(i, 1)) {
        if (isSeparator(static_cast<char32_t>(value.char32At(i)))) {
            flush(i);
            // Steps over the whole separator, which may be two UTF-16 units long.
            start = value.moveIndex32(i, 1);
        }
    }
    // The last piece has no separator after it to flush it.
    flush(value.length());
    return pieces;
}

// The iterator refers to `text`, so the caller must keep that string alive and unchanged while
// using it. Null when ICU cannot make one.
std::unique_ptr<icu::BreakIterator> characterBreaks(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return nullptr;
    breaks->setText(text);
    return breaks;
}

} // namespace

std::u32string codePoints(std::string_view text)
{
    std::u32string points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t at = 0;
    while (at < length) {
        UChar32 c = 0;
        // Moves `at` past one sequence and gives a negative value for an ill-formed one, so a
        // stray byte FF between two letters yields U+FFFD and the walk goes on.
        U8_NEXT(bytes, at, length, c);
        points.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return points;
}

std::string fromCodePoints(std::u32string_view points)
{
    std::string text;
    text.reserve(points.size());
    for (char32_t c : points)
        appendUtf8(text, c);
    return text;
}

std::u16string toUtf16(std::string_view text)
{
    const icu::UnicodeString converted = unicode(text);
    // The length is passed because ICU's buffer need not end in a NUL and the text may hold one.
    return std::u16string(converted.getBuffer(), static_cast<size_t>(converted.length()));
}

std::string toUtf8(std::u16string_view text)
{
    // A read-only alias of the caller's buffer, which saves a copy before the conversion.
    return utf8(icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())));
}

bool isWhiteSpace(char32_t c)
{
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// Narrower than isWhiteSpace: a no-break space is in this category, but tabs and line ends are
// control characters and are not.
bool isSpaceSeparator(char32_t c)
{
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isPunctuation(char32_t c)
{
    // Covers the punctuation categories only; symbols such as "$" and "+" are not among them.
    return u_ispunct(static_cast<UChar32>(c));
}

bool isAlphanumeric(char32_t c)
{
    // Letters, marks and numbers of every kind, so a combining accent and "½" both count.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isLineEnd(char32_t c)
{
    // The range is LF, vertical tab, form feed and CR; the others are next line, line separator
    // and paragraph separator.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char32_t c)
{
    return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR;
}

bool isFormat(char32_t c)
{
    return u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
}

bool isLetter(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool isMark(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

bool isDecimalDigit(char32_t c)
{
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isNumeric(char32_t c)
{
    // Wider than isDecimalDigit: fractions, Roman numerals and numeric ideographs have a numeric
    // type too.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isEmoji(char32_t c)
{
    // The Emoji property also holds for the ASCII digits, "#" and "*", so "1" passes here but not
    // in isEmojiPresentation.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI);
}

bool isEmojiPresentation(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

std::string trimmingWhitespace(std::string_view text)
{
    const auto value = unicode(text);
    int32_t start = 0;
    int32_t end = value.length();
    while (start < end && isWhiteSpace(static_cast<char32_t>(value.char32At(start))))
        start = value.moveIndex32(start, 1);
    // Stops at `start`, so text that is all white space gives "".
    while (end > start) {
        const int32_t previous = value.moveIndex32(end, -1);
        if (!isWhiteSpace(static_cast<char32_t>(value.char32At(previous))))
            break;
        end = previous;
    }
    return utf8(icu::UnicodeString(value, start, end - start));
}

// Counts code points, not user-perceived characters: "e" followed by a combining accent counts as
// 2.
size_t alphanumericCount(std::string_view text)
{
    const auto value = unicode(text);
    size_t count = 0;
    for (int32_t i = 0; i < value.length(); i = value.moveIndex32(i, 1))
        if (isAlphanumeric(static_cast<char32_t>(value.char32At(i))))
            ++count;
    return count;
}

std::vector<std::string> splitAtWhitespace(std::string_view text)
{
    return splitAt(text, isWhiteSpace);
}

std::vector<std::string> splitAtNonAlphanumerics(std::string_view text)
{
    return splitAt(text, [](char32_t c) { return !isAlphanumeric(c); });
}

// Blank lines vanish, and CR LF leaves no empty piece between its two halves: "a\r\n\r\nb" gives
// "a" and "b".
std::vector<std::string> splitAtLineEnds(std::string_view text)
{
    return splitAt(text, isLineEnd);
}

std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> pieces;
    // In ASCII every character stands alone but CR LF; rescoring splits
    // thousands of short words a second, and ICU's iterator costs more than that.
    if (isAscii(text)) {
        pieces.reserve(text.size());
        for (size_t at = 0; at < text.size(); ++at) {
            const bool crlf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
            pieces.emplace_back(text.substr(at, crlf ? 2 : 1));
            // Skips the LF already taken with its CR, on top of the loop's own step. "a\r\nb"
            // gives three pieces.
            at += crlf ? 1 : 0;
        }
        return pieces;
    }
    const auto value = unicode(text);
    auto breaks = characterBreaks(value);
    // Without an iterator each code point stands as a character.
    if (!breaks) {
        for (int32_t at = 0; at < value.length(); at = value.moveIndex32(at, 1))
            pieces.push_back(utf8(icu::UnicodeString(value, at, value.moveIndex32(at, 1) - at)));
        return pieces;
    }
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        pieces.push_back(utf8(icu::UnicodeString(value, start, end - start)));
    return pieces;
}

size_t characterCount(std::string_view text)
{
    const auto value = unicode(text);
    auto breaks = characterBreaks(value);
    if (!breaks)
        return static_cast<size_t>(value.countChar32());
    size_t count = 0;
    // The iterator starts at the beginning of the text, so each boundary reached closes one
    // character, and empty text counts 0.
    while (breaks->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

std::string characterPrefix(std::string_view text, size_t count)
{
    const auto value = unicode(text);
    auto breaks = characterBreaks(value);
    if (!breaks)
        return utf8(icu::UnicodeString(value, 0, value.moveIndex32(0, static_cast<int32_t>(count))));
    int32_t end = 0;
    for (size_t taken = 0; taken < count; ++taken) {
        const int32_t next = breaks->next();
        // A count larger than the text has characters gives the whole text.
        if (next == icu::BreakIterator::DONE)
            break;
        end = next;
    }
    return utf8(icu::UnicodeString(value, 0, end));
}

std::string characterPrefixWithinBytes(std::string_view text, size_t maximumBytes)
{
    const auto value = unicode(text);
    auto breaks = characterBreaks(value);
    if (!breaks)
        return utf8(value);
    int32_t end = 0;
    for (int32_t boundary = breaks->next(); boundary != icu::BreakIterator::DONE; boundary = breaks->next()) {
        // The limit is in UTF-8 bytes while boundaries are UTF-16 indexes, so the prefix is
        // converted to measure it. With a limit of 2, "aé" (é as one code point) gives "a", since
        // both letters take 3 bytes. A first character that is too long gives "".
        if (utf8(icu::UnicodeString(value, 0, boundary)).size() > maximumBytes)
            break;
        end = boundary;
    }
    return utf8(icu::UnicodeString(value, 0, end));
}

} // namespace platform
