/*
 * Compares, re-cases and trims UTF-8 text by way of UTF-16 ICU strings. Case mappings use the root
 * locale, so the result does not change with the user's language, as it would for the Turkish
 * dotted and dotless i.
 */
#include "Platform/Text/TextCase.h"

#include "Platform/Text/IcuString.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace platform {

using icutext::unicode;
using icutext::utf8;

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return unicode(a).caseCompare(unicode(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::string lowercased(std::string_view text)
{
    // ASCII maps letter by letter; searches lower-case whole libraries.
    if (isAscii(text)) {
        std::string lowered(text);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lowered;
    }
    return utf8(unicode(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text)
{
    return utf8(unicode(text).toUpper(icu::Locale::getRoot()));
}

std::string uppercasedFirstCharacter(std::string_view text)
{
    return uppercased(characterPrefix(text, 1));
}

std::string uppercasingFirstLetter(std::string_view text)
{
    auto value = unicode(text);
    if (value.isEmpty())
        return std::string(text);
    UChar32 first = value.char32At(0);
    // Text that starts with anything but a lower-case letter is returned byte for byte.
    if (!u_isULowercase(first))
        return std::string(text);
    // A code point above U+FFFF takes two UTF-16 units. The head is cut off by itself because its
    // mapping can change its length: "ßa" becomes "SSa".
    int32_t length = U16_LENGTH(first);
    icu::UnicodeString head(value, 0, length);
    head.toUpper(icu::Locale::getRoot());
    return utf8(head + icu::UnicodeString(value, length));
}

std::string trimmingHorizontalWhitespace(std::string_view text)
{
    auto value = unicode(text);
    int32_t start = 0;
    int32_t end = value.length();
    while (start < end && u_isblank(value.char32At(start)))
        start = value.moveIndex32(start, 1);
    // Looks at the code point before `end` and never passes `start`, so text made up of blanks
    // alone gives "".
    while (end > start) {
        int32_t previous = value.moveIndex32(end, -1);
        if (!u_isblank(value.char32At(previous)))
            break;
        end = previous;
    }
    return utf8(icu::UnicodeString(value, start, end - start));
}

} // namespace platform
