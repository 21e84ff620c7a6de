#include "Platform/Text/CanonicalText.h"

#include "Platform/Text/IcuString.h"

#include <unicode/normalizer2.h>

namespace platform {

using icutext::unicode;

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return false;
    const auto normalized = [&](std::string_view text) { return nfc->normalize(unicode(text), status); };
    const icu::UnicodeString left = normalized(a);
    const icu::UnicodeString right = normalized(b);
    return U_SUCCESS(status) && left == right;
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
