/*
 * Finds the largest calendar unit in which `date` differs from `now` and has ICU put that signed
 * count into words for the locale. A calendar set to `now` steps towards `date` unit by unit until
 * one step is not zero.
 */
#include "Platform/Text/RelativeDateText.h"

#include "Platform/Text/IcuString.h"

#include <unicode/calendar.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

namespace platform {

std::string relativeDateText(Date date, Date now, std::string_view locale)
{
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(where, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::TimeZone::detectHostTimeZone(), where, status));
    if (U_FAILURE(status) || !calendar)
        throw std::runtime_error("Cannot write relative dates in locale \"" + std::string(locale) + "\": "
            + u_errorName(status));

    // Counted field by field from now, as a calendar counts: after the whole
    // years the months, and so on, so the first field that differs is the unit.
    static constexpr std::array<std::pair<UCalendarDateFields, URelativeDateTimeUnit>, 7> units{{
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
        {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
        {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
        {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    }};
    calendar->setTime(millisecondsSince1970(now), status);
    const UDate target = millisecondsSince1970(date);
    // These defaults stand when no unit differs, and zero seconds reads as "now" in English.
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& [field, relativeUnit] : units) {
        // fieldDifference also moves the calendar by the units it counted, so each pass measures
        // what the larger units left over, and the table must run from largest to smallest. For a
        // date 36 hours before now, year, month and week give 0 and day gives -1, which is
        // "yesterday".
        const int32_t difference = calendar->fieldDifference(target, field, status);
        if (difference != 0) {
            offset = difference;
            unit = relativeUnit;
            break;
        }
    }
    icu::UnicodeString text;
    formatter.format(offset, unit, text, status);
    // ICU calls do nothing once the status has failed, so this one check also covers the calendar
    // steps above.
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("Cannot write a relative date: ") + u_errorName(status));
    return icutext::utf8(text);
}

} // namespace platform
