#include "Platform/Calendar/IcsZoneScreen.h"

#include "Platform/Calendar/IcsLogger.h"
#include "Platform/Calendar/IcsStepBudget.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace platform::ics {

namespace {

// More parts than any real zone has.
constexpr int maxZoneParts = 100;

// The number of set entries of a BY part (0 for none).
template <size_t size>
int byCount(const short (&values)[size])
{
    int count = 0;
    while (count < static_cast<int>(size) && values[count] != ICAL_RECURRENCE_ARRAY_MAX)
        ++count;
    return count;
}

// At most how many times a year a monthly or yearly rule starts.
int startsPerYearBound(const icalrecurrencetype& rule)
{
    const auto orOne = [](int count) { return count == 0 ? 1 : count; };
    const int months = rule.freq == ICAL_MONTHLY_RECURRENCE ? 12 : orOne(byCount(rule.by_month));
    // A weekday without a position is every such day of the month.
    int weekdays = 0;
    for (int i = 0; i < byCount(rule.by_day); ++i)
        weekdays += icalrecurrencetype_day_position(rule.by_day[i]) == 0 ? 5 : 1;
    int days = orOne(byCount(rule.by_month_day));
    if (weekdays > 0)
        days = byCount(rule.by_month_day) > 0 ? std::min(days, weekdays) : weekdays;
    const int yearDays = byCount(rule.by_year_day) + 12 * byCount(rule.by_week_no) * 7;
    const int perDay = orOne(byCount(rule.by_hour)) * orOne(byCount(rule.by_minute)) * orOne(byCount(rule.by_second));
    return std::max(months * days, yearDays) * perDay;
}

// Why a VTIMEZONE is not handed to the library, if it is not.
std::optional<std::string> hostileZoneReason(icalcomponent* zone)
{
    int parts = 0;
    for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        if (++parts > maxZoneParts)
            return "it has more than " + std::to_string(maxZoneParts) + " STANDARD and DAYLIGHT parts";
        for (icalproperty* property = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); property;
             property = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(property);
            if (rule.freq != ICAL_MONTHLY_RECURRENCE && rule.freq != ICAL_YEARLY_RECURRENCE)
                return std::string("its rules repeat more often than monthly");
            // BY parts can make a yearly rule repeat daily; an upper bound of
            // the starts per year shows it without asking the library to step
            // the rule (which for some rules searches for a long time).
            if (startsPerYearBound(rule) > 12)
                return std::string("its rules repeat more often than monthly");
        }
    }
    return std::nullopt;
}

std::string tzidOf(icalcomponent* zone)
{
    icalproperty* property = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
    const char* tzid = property ? icalproperty_get_tzid(property) : nullptr;
    return tzid ? tzid : "(no TZID)";
}

} // namespace

void dropHostileZones(icalcomponent* calendar, IcsStepBudget& budget)
{
    std::vector<icalcomponent*> dropped;
    for (icalcomponent* zone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); zone;
         zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        const std::optional<std::string> reason
            = budget.ranOut() ? std::optional<std::string>("the file's recurrence budget is spent") : hostileZoneReason(zone);
        if (reason) {
            logger().warning("Ignored the time zone ", tzidOf(zone),
                             " of a calendar file: ", *reason, "; its TZID resolves through the system zone database");
            dropped.push_back(zone);
        }
    }
    for (icalcomponent* zone : dropped) {
        icalcomponent_remove_component(calendar, zone);
        icalcomponent_free(zone);
    }
}

} // namespace platform::ics
