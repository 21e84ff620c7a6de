#include "Platform/Text/DateText.h"

#include "Platform/Text/IcuString.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <stdexcept>

namespace platform {

namespace {

std::string formatInHostZone(icu::DateFormat& format, Date date)
{
    // ICU keeps the zone it found first; the host's is asked for afresh so
    // that a change of zone shows at once.
    format.adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString text;
    format.format(millisecondsSince1970(date), text);
    return icutext::utf8(text);
}

} // namespace

std::string formatDate(Date date, std::string_view pattern, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icutext::unicode(pattern), icu::Locale(std::string(locale).c_str()), status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("Cannot format dates as \"") + std::string(pattern) + "\": "
            + u_errorName(status));
    return formatInHostZone(format, date);
}

std::string formatLongDateShortTime(Date date, std::string_view locale)
{
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong, icu::DateFormat::kShort, chosen));
    if (!format)
        throw std::runtime_error("Cannot format dates for the locale \"" + std::string(chosen.getName()) + "\"");
    return formatInHostZone(*format, date);
}

} // namespace platform
