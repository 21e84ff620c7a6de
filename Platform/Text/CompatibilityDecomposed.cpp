#include "Platform/Text/CompatibilityDecomposed.h"

#include "Platform/Text/IcuString.h"
#include "Platform/Values/Utf8.h"

#include <unicode/normalizer2.h>

namespace platform {

namespace {

// Fetched behind one static for the same reason as IcuNormalizers: ICU's own
// once-flag is invisible to ThreadSanitizer.
const icu::Normalizer2* nfkdNormalizer()
{
    static const icu::Normalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* found = icu::Normalizer2::getNFKDInstance(status);
        return U_SUCCESS(status) ? found : nullptr;
    }();
    return instance;
}

} // namespace

std::string compatibilityDecomposed(std::string_view text)
{
    if (isAscii(text))
        return std::string(text);
    const icu::UnicodeString value = icutext::unicode(text);
    const auto* normalizer = nfkdNormalizer();
    if (!normalizer)
        return icutext::utf8(value);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString normal = normalizer->normalize(value, status);
    return icutext::utf8(U_FAILURE(status) ? value : normal);
}

} // namespace platform
