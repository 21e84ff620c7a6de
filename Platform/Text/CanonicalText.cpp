/*
 * Compares and rewrites text by way of ICU's normalisers, converting UTF-8 to UTF-16 and back
 * around each call. The comparisons try plain equality first and normalise both sides to NFC when
 * that fails. The rewriting functions do not report ICU failures: they fall back to the text they
 * were given.
 */
#include "Platform/Text/CanonicalText.h"

#include "Platform/Text/IcuNormalizers.h"
#include "Platform/Text/IcuString.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <unicode/uchar.h>


namespace platform {

using icutext::unicode;
using icutext::utf8;

namespace {

bool equalComposed(const icu::UnicodeString& a, const icu::UnicodeString& b)
{
    const icu::Normalizer2* nfc = icutext::normalizers().nfc;
    if (!nfc)
        return false;
    // ICU does nothing when handed a status that already holds a failure, so one check after both
    // calls covers them.
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString left = nfc->normalize(a, status);
    const icu::UnicodeString right = nfc->normalize(b, status);
    return U_SUCCESS(status) && left == right;
}

} // namespace

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    return a == b || equalComposed(unicode(a), unicode(b));
}

bool canonicallyEqual(std::u16string_view a, std::u16string_view b)
{
    // Wraps the caller's UTF-16 without copying it; false says that no terminating NUL is
    // promised. The wrapper must not outlive the text, which holds here because it is gone when
    // the comparison returns.
    const auto alias = [](std::u16string_view text) { return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())); };
    return a == b || equalComposed(alias(a), alias(b));
}

namespace {

std::string normalized(std::string_view text, const icu::Normalizer2* normalizer)
{
    // ASCII is in every normal form.
    if (isAscii(text))
        return std::string(text);
    const icu::UnicodeString value = unicode(text);
    // Even unnormalised, the text has passed through UTF-16, so ill-formed bytes come back as
    // U+FFFD.
    if (!normalizer)
        return utf8(value);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString normal = normalizer->normalize(value, status);
    return utf8(U_FAILURE(status) ? value : normal);
}

} // namespace

std::string composed(std::string_view text) { return normalized(text, icutext::normalizers().nfc); }

std::string compatibilityComposed(std::string_view text) { return normalized(text, icutext::normalizers().nfkc); }

std::string foldingDiacritics(std::string_view text)
{
    const auto& normal = icutext::normalizers();
    if (!normal.nfd || !normal.nfc)
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = normal.nfd->normalize(unicode(text), status);
    if (U_FAILURE(status))
        return std::string(text);
    icu::UnicodeString bare;
    // Steps by code point, not by UTF-16 unit, so that a character outside the BMP is tested and
    // copied whole.
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
    }
    // Composing again rejoins what NFD split but the loop kept, such as the jamo of a Hangul
    // syllable.
    const icu::UnicodeString folded = normal.nfc->normalize(bare, status);
    return U_FAILURE(status) ? std::string(text) : utf8(folded);
}

bool canonicallyEqual(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!canonicallyEqual(a[i], b[i]))
            return false;
    return true;
}

} // namespace platform
