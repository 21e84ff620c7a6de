/*
 * Writes dates through ICU with a formatter built afresh on each call, from either a style or a
 * pattern. Both public overloads end in formatted(), which sets the time zone before it formats,
 * and turn a formatter that ICU cannot build into a std::runtime_error.
 */
#include "Platform/Text/DateText.h"

#include "Platform/Text/IcuString.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <stdexcept>

namespace platform {

namespace {

icu::Locale localeNamed(std::string_view name)
{
    // The std::string supplies the terminating NUL that a string_view does not promise and
    // icu::Locale expects.
    return name.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(name).c_str());
}

std::string formatted(icu::DateFormat& format, Date date)
{
    // ICU keeps the zone it found first; the host's is asked for afresh so
    // that a change of zone shows at once.
    format.adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString text;
    format.format(millisecondsSince1970(date), text);
    return icutext::utf8(text);
}

} // namespace

std::string formatDate(Date date, DateStyle style, std::string_view locale)
{
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(
        style == DateStyle::medium ? icu::DateFormat::kMedium : icu::DateFormat::kLong, localeNamed(locale)));
    // This factory takes no status argument and signals failure by returning null.
    if (!format)
        throw std::runtime_error("Cannot format dates in locale \"" + std::string(locale) + "\"");
    return formatted(*format, date);
}

std::string formatDate(Date date, std::string_view pattern, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icutext::unicode(pattern), localeNamed(locale), status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("Cannot format dates as \"") + std::string(pattern) + "\": "
            + u_errorName(status));
    return formatted(format, date);
}

} // namespace platform
