#include "VondrelCore/AI/AIText.h"

#include "Platform/Text/IcuString.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <memory>

namespace vondrel::aitext {

namespace {

using platform::icutext::unicode;
using platform::icutext::utf8;

bool isWhitespace(UChar32 c)
{
    return u_isUWhiteSpace(c);
}

bool isLineEnd(UChar32 c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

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
        if (isSeparator(value.char32At(i))) {
            flush(i);
            start = value.moveIndex32(i, 1);
        }
    }
    flush(value.length());
    return pieces;
}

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

std::string trimmingWhitespace(std::string_view text)
{
    const auto value = unicode(text);
    int32_t start = 0;
    int32_t end = value.length();
    while (start < end && isWhitespace(value.char32At(start)))
        start = value.moveIndex32(start, 1);
    while (end > start) {
        const int32_t previous = value.moveIndex32(end, -1);
        if (!isWhitespace(value.char32At(previous)))
            break;
        end = previous;
    }
    return utf8(icu::UnicodeString(value, start, end - start));
}

bool isAlphanumeric(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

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
    return splitAt(text, isWhitespace);
}

std::vector<std::string> splitAtNonAlphanumerics(std::string_view text)
{
    return splitAt(text, [](UChar32 c) { return !isAlphanumeric(static_cast<char32_t>(c)); });
}

std::vector<std::string> splitAtLineEnds(std::string_view text)
{
    return splitAt(text, isLineEnd);
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += separator;
        text += pieces[i];
    }
    return text;
}

size_t characterCount(std::string_view text)
{
    const auto value = unicode(text);
    auto breaks = characterBreaks(value);
    if (!breaks)
        return static_cast<size_t>(value.countChar32());
    size_t count = 0;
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
        if (next == icu::BreakIterator::DONE)
            break;
        end = next;
    }
    return utf8(icu::UnicodeString(value, 0, end));
}

bool isValidUtf8(std::string_view bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

} // namespace vondrel::aitext
