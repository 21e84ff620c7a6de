/*
 * Fetches the shared ICU normalisers once and leaves a null pointer for each one ICU cannot
 * supply.
 */
#include "Platform/Text/IcuNormalizers.h"

namespace platform::icutext {

const IcuNormalizers& normalizers()
{
    static const IcuNormalizers instances = [] {
        IcuNormalizers found;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_SUCCESS(status))
            found.nfc = nfc;
        // Without this reset a failure to get NFC would make the next call fail too, since ICU
        // returns early on a failed status.
        status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_SUCCESS(status))
            found.nfd = nfd;
        status = U_ZERO_ERROR;
        const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
        if (U_SUCCESS(status))
            found.nfkc = nfkc;
        return found;
    }();
    return instances;
}

} // namespace platform::icutext
