#include "Platform/Text/DateText.h"

#include "Platform/Text/IcuString.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <stdexcept>

namespace platform {

std::string formatDate(Date date, std::string_view pattern, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icutext::unicode(pattern), icu::Locale(std::string(locale).c_str()), status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("Cannot format dates as \"") + std::string(pattern) + "\": "
            + u_errorName(status));
    // ICU keeps the zone it found first; the host's is asked for afresh so
    // that a change of zone shows at once.
    format.adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    const UDate milliseconds = millisecondsSince1970(date);
    icu::UnicodeString text;
    format.format(milliseconds, text);
    return icutext::utf8(text);
}

} // namespace platform
