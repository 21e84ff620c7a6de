/*
 * Turns iCalendar text into the occurrences that overlap a time window, with libical doing the
 * parsing and the rule arithmetic. IcsCalendar::read loads a file and passes it to parse, which
 * builds the component tree under a process-wide lock and runs one CalendarReader per VCALENDAR.
 * The reader sets the events that replace single occurrences apart from the masters, then expands
 * each master's rule, extra dates, exceptions and replacements into one shared result. Recurrence
 * work is paid for in steps from a budget shared by the whole file and, when the window has one,
 * from the read's budget. An event that finds a budget spent is left out whole and the result is
 * marked incomplete.
 */
#include "Platform/Calendar/IcsCalendar.h"

#include "Platform/Calendar/IcsLogger.h"
#include "Platform/Calendar/IcsStepBudget.h"
#include "Platform/Calendar/IcsText.h"
#include "Platform/Calendar/IcsZoneScreen.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace platform {

namespace {

using TimePoint = IcsCalendar::TimePoint;
using Window = IcsCalendar::Window;

using ics::logger;

// A hostile file must not stall its reader: larger files are refused, a
// rule is followed for at most this many steps (and the file's and the
// read's budgets).
constexpr std::uintmax_t maxFileBytes = 16 * 1024 * 1024;
constexpr int maxRuleSteps = 20000;

// Thrown inside the reader when a step budget is spent.
struct BudgetSpent {
};

// Frees the whole tree. The component and property pointers used in the functions below are
// borrowed from it and die with the root that parse holds.
struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPointer = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct IteratorDeleter {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

// TEXT, URI and X values are fetched by kind because the generic string form is the serialised
// one, with commas and line breaks still escaped. A property without a value gives an empty
// string, so callers can tell it from an absent one.
std::string propertyText(icalproperty* property)
{
    icalvalue* value = icalproperty_get_value(property);
    const char* text = nullptr;
    if (value) {
        switch (icalvalue_isa(value)) {
        case ICAL_TEXT_VALUE:
            text = icalvalue_get_text(value);
            break;
        case ICAL_URI_VALUE:
            text = icalvalue_get_uri(value);
            break;
        case ICAL_X_VALUE:
            text = icalvalue_get_x(value);
            break;
        default:
            text = icalproperty_get_value_as_string(property);
        }
    }
    return text ? std::string(text) : std::string();
}

// Compares names because all X- properties share one kind in the library and cannot be looked up
// by it. The first match wins, and case matters.
std::optional<std::string> propertyNamed(icalcomponent* component, std::string_view name)
{
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY)) {
        const char* propertyName = icalproperty_get_property_name(property);
        if (propertyName && name == propertyName)
            return propertyText(property);
    }
    return std::nullopt;
}

std::optional<std::string> textOf(icalcomponent* component, icalproperty_kind kind)
{
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return std::nullopt;
    return propertyText(property);
}

// A time as written, with the zone it is in: none for floating and DATE
// values, which are local.
struct ZonedTime {
    icaltimetype time = icaltime_null_time();
    // Borrowed from the calendar or from the library's own zones, so it is not freed here.
    icaltimezone* zone = nullptr;
};

ZonedTime zonedTime(icalproperty* property, icaltimetype time, icalcomponent* calendar)
{
    ZonedTime result{time, nullptr};
    // A DATE names a day and no instant, so a TZID on it is ignored.
    if (time.is_date)
        return result;
    if (icaltime_is_utc(time)) {
        result.zone = icaltimezone_get_utc_timezone();
        return result;
    }
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    if (!tzid)
        return result;
    // The calendar's own VTIMEZONE goes first, so a file that defines its zones is read by its own
    // rules. The built-in zones, by name and then by TZID, are fallbacks.
    result.zone = icalcomponent_get_timezone(calendar, tzid);
    if (!result.zone)
        result.zone = icaltimezone_get_builtin_timezone(tzid);
    if (!result.zone)
        result.zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    if (!result.zone)
        logger().warning("Unknown time zone ", tzid, ": the time is read as local time");
    return result;
}

// mktime normalises fields that are out of range, and daysAfter relies on it: 31 January plus one
// day arrives as day 32 and becomes 1 February.
TimePoint localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // Lets the C library decide whether daylight saving applies on that date. A fixed 0 would
    // shift summer times by the saving.
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

TimePoint timePoint(const ZonedTime& value)
{
    const icaltimetype& t = value.time;
    if (t.is_date)
        return localTime(t.year, t.month, t.day, 0, 0, 0);
    if (!value.zone)
        return localTime(t.year, t.month, t.day, t.hour, t.minute, t.second);
    return std::chrono::system_clock::from_time_t(icaltime_as_timet_with_zone(t, value.zone));
}

// Local midnight `days` after the date of `date`.
TimePoint daysAfter(const icaltimetype& date, int days)
{
    return localTime(date.year, date.month, date.day + days, 0, 0, 0);
}

// The same instant written in `zone` (local time when there is none), the
// form a rule iterator starting at `like` expects.
icaltimetype wallTime(TimePoint point, const icaltimetype& like, icaltimezone* zone)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(point);
    if (zone) {
        icaltimetype result = icaltime_from_timet_with_zone(seconds, like.is_date, zone);
        // Keeps the zone mark of the start the iterator was made with, so both are in the same
        // form.
        result.zone = like.zone;
        return result;
    }
    std::tm parts{};
    localtime_r(&seconds, &parts);
    // Starting from a copy keeps the DATE flag and the zone mark; a DATE also keeps its time
    // fields untouched.
    icaltimetype result = like;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    if (!like.is_date) {
        result.hour = parts.tm_hour;
        result.minute = parts.tm_min;
        result.second = parts.tm_sec;
    }
    return result;
}

// Both window ends count as inside for a start, but an event that ends exactly at `from` is out.
// With a window from 9:00 to 10:00, 8:00 to 9:00 is out and an event starting at 10:00 is in. The
// last test admits an event of no length at 9:00, whose end is not after `from`.
bool overlaps(TimePoint start, TimePoint end, const Window& window)
{
    return start <= window.to && (end > window.from || start >= window.from);
}

bool isCancelled(icalcomponent* event)
{
    return icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY)
        && icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
}

// How an event's occurrences end: all-day ones a number of days after their
// date, timed ones a fixed length after their start.
struct Length {
    // The defaults serve events with neither DTEND nor DURATION: a DATE event lasts one day, a
    // timed one has no length.
    int days = 1;
    std::chrono::seconds seconds{0};
};

struct EventTimes {
    ZonedTime start;
    Length length;
};

// Gives none when DTSTART is missing, null or invalid, and callers then drop the event. DTEND is
// preferred, and DURATION is looked at only without it.
std::optional<EventTimes> eventTimes(icalcomponent* event, icalcomponent* calendar)
{
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!startProperty)
        return std::nullopt;
    const icaltimetype startValue = icalproperty_get_dtstart(startProperty);
    if (icaltime_is_null_time(startValue) || !icaltime_is_valid_time(startValue))
        return std::nullopt;
    EventTimes times{zonedTime(startProperty, startValue, calendar), {}};
    const TimePoint start = timePoint(times.start);
    if (icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const ZonedTime end = zonedTime(endProperty, icalproperty_get_dtend(endProperty), calendar);
        if (startValue.is_date) {
            // Twelve hours are added before dividing because local days can have 23 or 25 hours.
            // One night across the spring change is 23 + 12 = 35 hours, or 1 day, where 23 / 24
            // would give 0. In autumn 25 + 12 = 37 also gives 1. An end not after the start date
            // counts as one day.
            const int days = icaltime_compare_date_only(end.time, startValue) > 0
                ? static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(
                                       timePoint({end.time, nullptr}) - timePoint({startValue, nullptr}) + std::chrono::hours(12))
                                       .count()
                                   / 24)
                : 1;
            times.length.days = days;
        } else {
            // Measured between instants, so the two ends may be in different zones. From 10:00 in
            // Berlin to 10:30 in London is 5400 seconds, not 1800.
            times.length.seconds = std::chrono::duration_cast<std::chrono::seconds>(timePoint(end) - start);
        }
    } else if (icalproperty* durationProperty = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        // On a DATE event whole days count and at least one: 36 hours are 129600 / 86400 = 1 day,
        // and a zero duration is raised to 1.
        const int seconds = icaldurationtype_as_int(icalproperty_get_duration(durationProperty));
        if (startValue.is_date)
            times.length.days = std::max(1, seconds / 86400);
        else
            times.length.seconds = std::chrono::seconds(seconds);
    }
    return times;
}

// `start` may be any occurrence and not just the first. All-day ends are counted in calendar days,
// so they stay on local midnight when the clocks change; timed ends are elapsed seconds.
TimePoint endOf(const EventTimes& times, const ZonedTime& start)
{
    if (start.time.is_date)
        return daysAfter(start.time, times.length.days);
    return timePoint(start) + times.length.seconds;
}

// Fills only what does not depend on the time. The caller sets the start, the end, the all-day
// flag and, for recurring events, recurrenceStart.
IcsOccurrence fieldsOf(icalcomponent* event)
{
    IcsOccurrence occurrence;
    occurrence.uid = textOf(event, ICAL_UID_PROPERTY);
    occurrence.summary = textOf(event, ICAL_SUMMARY_PROPERTY);
    occurrence.description = textOf(event, ICAL_DESCRIPTION_PROPERTY);
    occurrence.location = textOf(event, ICAL_LOCATION_PROPERTY);
    occurrence.url = textOf(event, ICAL_URL_PROPERTY);
    for (icalproperty* attendee = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); attendee;
         attendee = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        const char* address = icalproperty_get_attendee(attendee);
        icalparameter* name = icalproperty_get_first_parameter(attendee, ICAL_CN_PARAMETER);
        const char* commonName = name ? icalparameter_get_cn(name) : nullptr;
        occurrence.attendees.push_back({address ? address : "", commonName ? commonName : ""});
    }
    return occurrence;
}

// Yields instants, so an exception written in UTC matches a start written in a named zone. The set
// drops repeated times and sorts the rest.
std::set<TimePoint> timesOf(icalcomponent* event, icalcomponent* calendar, icalproperty_kind kind)
{
    std::set<TimePoint> result;
    for (icalproperty* property = icalcomponent_get_first_property(event, kind); property;
         property = icalcomponent_get_next_property(event, kind)) {
        // An RDATE can be a time or a period. Only its time is used, and for a period that is
        // null, so the value is passed over below.
        const icaltimetype value = kind == ICAL_EXDATE_PROPERTY ? icalproperty_get_exdate(property)
                                                                : icalproperty_get_rdate(property).time;
        if (!icaltime_is_null_time(value))
            result.insert(timePoint(zonedTime(property, value, calendar)));
    }
    return result;
}

// Keeps the original start that is replaced, from RECURRENCE-ID, and not the new one, which is in
// the event itself. The event is borrowed from the tree.
struct Override {
    TimePoint recurrenceStart;
    icalcomponent* event;
};

// Wall-clock fields read as if they were UTC: the arithmetic the rule
// iterator itself does, which knows nothing of daylight saving.
std::int64_t wallSeconds(const icaltimetype& time)
{
    using namespace std::chrono;
    const sys_days day{year{time.year} / month{unsigned(time.month)} / std::chrono::day{unsigned(time.day)}};
    // For example, 2 January 1970 at 01:00 is 86400 + 3600 = 90000, whatever the zone. A DATE
    // counts from its midnight.
    return day.time_since_epoch() / seconds(1) + (time.is_date ? 0 : time.hour * 3600 + time.minute * 60 + time.second);
}

icaltimetype withWallSeconds(icaltimetype time, std::int64_t value)
{
    using namespace std::chrono;
    // Rounds down for times before 1970 too, so that the second of the day is never negative. For
    // -1 the day is -((1 + 86399) / 86400) = -1, which is 31 December 1969, and the rest is -1 +
    // 86400 = 86399, or 23:59:59.
    const sys_days day{days(value >= 0 ? value / 86400 : -((-value + 86399) / 86400))};
    const year_month_day date{day};
    const std::int64_t secondOfDay = value - day.time_since_epoch().count() * std::int64_t(86400);
    time.year = int(date.year());
    time.month = int(unsigned(date.month()));
    time.day = int(unsigned(date.day()));
    if (!time.is_date) {
        time.hour = int(secondOfDay / 3600);
        time.minute = int(secondOfDay / 60 % 60);
        time.second = int(secondOfDay % 60);
    }
    return time;
}

// BYMONTH, BYMONTHDAY, BYYEARDAY, BYWEEKNO or BYSETPOS: parts that may
// match once a year or never. BYDAY matches within a week.
bool filtersDates(const icalrecurrencetype& rule)
{
    // The library ends each list with this marker, so finding it in the first place means that the
    // part was not given.
    return rule.by_month_day[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX
        || rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX
        || rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

bool hasNoByParts(const icalrecurrencetype& rule)
{
    // BYDAY counts here although filtersDates passes it: Monday and Wednesday of each week are not
    // evenly spaced. A calendar scale other than the Gregorian is ruled out as well.
    return !filtersDates(rule) && rule.by_second[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_minute[0] == ICAL_RECURRENCE_ARRAY_MAX && rule.by_hour[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX && (!rule.rscale || std::strcmp(rule.rscale, "GREGORIAN") == 0);
}

// The fixed distance between successive starts of a rule with no BY parts
// (its n-th start is DTSTART plus n of them); none for rules whose months
// and years vary in length.
std::optional<std::int64_t> fixedStepSeconds(const icalrecurrencetype& rule)
{
    if (!hasNoByParts(rule))
        return std::nullopt;
    // At least 1, because the caller divides by the step.
    const std::int64_t interval = std::max<std::int64_t>(1, rule.interval);
    switch (rule.freq) {
    case ICAL_MINUTELY_RECURRENCE:
        return interval * 60;
    case ICAL_HOURLY_RECURRENCE:
        return interval * 3600;
    case ICAL_DAILY_RECURRENCE:
        return interval * 86400;
    case ICAL_WEEKLY_RECURRENCE:
        return interval * 7 * 86400;
    default:
        return std::nullopt;
    }
}

// Reads one VCALENDAR and appends to the result. It holds references only, so the window, the
// budget and the result must outlive it.
class CalendarReader {
public:
    CalendarReader(icalcomponent* calendar, const Window& window, IcsStepBudget& fileBudget, IcsCalendar& result)
        : calendar_(calendar), window_(window), fileBudget_(fileBudget), result_(result)
    {
    }

    void read()
    {
        // Replacements are gathered in a first pass because they may stand before their master in
        // the file. They are grouped by UID and reached only through a master with the same one;
        // events without a UID share the empty key.
        std::vector<icalcomponent*> masters;
        std::map<std::string, std::vector<Override>> overrides;
        for (icalcomponent* event = icalcomponent_get_first_component(calendar_, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar_, ICAL_VEVENT_COMPONENT)) {
            icalproperty* recurrenceId = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            if (!recurrenceId) {
                masters.push_back(event);
                continue;
            }
            const TimePoint key = timePoint(zonedTime(recurrenceId, icalproperty_get_recurrenceid(recurrenceId), calendar_));
            overrides[textOf(event, ICAL_UID_PROPERTY).value_or("")].push_back({key, event});
        }
        static const std::vector<Override> noOverrides;
        std::size_t leftOut = 0;
        for (icalcomponent* master : masters) {
            const std::string uid = textOf(master, ICAL_UID_PROPERTY).value_or("");
            const auto found = overrides.find(uid);
            // Caught per event, so the loop goes on. Events that do not recur take no steps and
            // are still read after a budget is spent.
            try {
                readEvent(master, found == overrides.end() ? noOverrides : found->second);
            } catch (const BudgetSpent&) {
                result_.incomplete = true;
                ++leftOut;
            }
        }
        // BudgetSpent comes from step alone, so if the file's budget did not run out, the read's
        // budget refused and its pointer is set.
        if (leftOut > 0)
            logger().warning("Left out ", leftOut, " recurring events of a calendar: the ",
                             fileBudget_.ranOut() ? "file's " : "read's ", "budget of ",
                             fileBudget_.ranOut() ? fileBudget_.limit() : window_.readBudget->limit(),
                             " recurrence steps is spent");
    }

private:
    void readEvent(icalcomponent* event, const std::vector<Override>& overrides)
    {
        // A cancelled master takes its replacements with it, as they are read further down.
        if (isCancelled(event))
            return;
        const std::optional<EventTimes> times = eventTimes(event, calendar_);
        if (!times) {
            logger().warning("Skipped an event without a usable DTSTART: ", textOf(event, ICAL_UID_PROPERTY).value_or("(no UID)"));
            return;
        }
        const bool recurring = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)
            || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
        const IcsOccurrence fields = fieldsOf(event);
        if (!recurring) {
            IcsOccurrence single = fields;
            single.isAllDay = times->start.time.is_date;
            single.start = timePoint(times->start);
            single.end = endOf(*times, times->start);
            if (overlaps(single.start, single.end, window_))
                result_.occurrences.push_back(std::move(single));
            return;
        }

        // The starts that keep must refuse: those excluded by EXDATE and those with a replacement.
        // Without the latter, a moved meeting would show at its old time as well.
        std::set<TimePoint> skipped = timesOf(event, calendar_, ICAL_EXDATE_PROPERTY);
        for (const Override& replaced : overrides)
            skipped.insert(replaced.recurrenceStart);
        std::vector<IcsOccurrence> found;
        // Tells whether the start was added, so that expandRule counts only kept occurrences
        // towards the limit per event.
        const auto keep = [&](const ZonedTime& start) {
            IcsOccurrence occurrence = fields;
            occurrence.isAllDay = start.time.is_date;
            occurrence.start = timePoint(start);
            occurrence.end = endOf(*times, start);
            occurrence.recurrenceStart = occurrence.start;
            if (skipped.contains(occurrence.start) || !overlaps(occurrence.start, occurrence.end, window_))
                return false;
            found.push_back(std::move(occurrence));
            return true;
        };
        // A refused rule drops the whole event, including its extra dates and replacements.
        if (!expandRule(event, *times, keep))
            return;
        for (const TimePoint start : timesOf(event, calendar_, ICAL_RDATE_PROPERTY)) {
            step();
            // Rewritten in the form of DTSTART, so an extra date is all-day or timed as the event
            // is and gets its length.
            keep({wallTime(start, times->start.time, times->start.zone), times->start.zone});
        }
        for (const Override& replaced : overrides) {
            // Charged before the cancelled check, so a long list of replacements uses up budget
            // even if none is shown.
            step();
            if (isCancelled(replaced.event))
                continue;
            const std::optional<EventTimes> moved = eventTimes(replaced.event, calendar_);
            if (!moved)
                continue;
            // Fields and length come from the replacement itself; nothing is filled in from the
            // master.
            IcsOccurrence occurrence = fieldsOf(replaced.event);
            occurrence.isAllDay = moved->start.time.is_date;
            occurrence.start = timePoint(moved->start);
            occurrence.end = endOf(*moved, moved->start);
            // Remains the original start, so a moved occurrence can still be matched to its place
            // in the series.
            occurrence.recurrenceStart = replaced.recurrenceStart;
            // Tested at the new time: one moved into the window is shown even if its original
            // start is outside.
            if (overlaps(occurrence.start, occurrence.end, window_))
                found.push_back(std::move(occurrence));
        }
        // Must come before the cut below, which keeps the earliest. Extra dates and replacements
        // were added after the rule's starts and can carry the list past the limit.
        std::stable_sort(found.begin(), found.end(), [](const IcsOccurrence& a, const IcsOccurrence& b) { return a.start < b.start; });
        if (found.size() > window_.maxOccurrencesPerEvent) {
            logger().warning("Kept the first ", window_.maxOccurrencesPerEvent, " of ", found.size(),
                             " occurrences of ", fields.uid.value_or("(no UID)"));
            found.resize(window_.maxOccurrencesPerEvent);
        }
        // The shared result is touched only here, so an event stopped by a spent budget leaves no
        // partial series behind.
        for (IcsOccurrence& occurrence : found)
            result_.occurrences.push_back(std::move(occurrence));
    }

    // Calls `keep` with each start of the event's RRULE up to the window's
    // end; false when the rule is refused and the event skipped.
    template <typename Keep>
    bool expandRule(icalcomponent* event, const EventTimes& times, const Keep& keep)
    {
        icalproperty* ruleProperty = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
        // No rule is not a refusal: true lets the extra dates and replacements be read.
        if (!ruleProperty)
            return true;
        const icalrecurrencetype rule = icalproperty_get_rrule(ruleProperty);
        const std::string uid = textOf(event, ICAL_UID_PROPERTY).value_or("(no UID)");
        if (rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_NO_RECURRENCE) {
            logger().warning("Skipped the event ", uid, ": its rule repeats every second or not at all");
            return false;
        }
        // Below a day the library tries every minute or hour against the
        // date filters within one step, for centuries when they never match.
        if ((rule.freq == ICAL_MINUTELY_RECURRENCE || rule.freq == ICAL_HOURLY_RECURRENCE) && filtersDates(rule)) {
            logger().warning("Skipped the event ", uid, ": its rule repeats within a day but on chosen dates only");
            return false;
        }
        step(); // before the library does any work on the rule
        const ZonedTime& start = times.start;
        // The rule may start close before the window: an occurrence that
        // began up to its length (and a day) earlier can still run into it.
        const auto lead = times.length.seconds + std::chrono::hours(24) * (times.length.days + 1);
        // A timed event keeps the default of 1 day in its length, so a two-hour meeting gets a
        // lead of 2 + 24 * 2 = 50 hours. An all-day event of 3 days gets 24 * 4 = 96.
        const TimePoint from = window_.from - lead;
        const bool startsEarly = timePoint(start) < from;
        icalrecurrencetype followed = rule;
        icaltimetype firstStart = start.time;
        // A COUNT counts from DTSTART, so the iterator cannot be moved; where
        // the starts are evenly spaced, those before the window are counted
        // instead of followed.
        const std::optional<std::int64_t> stepSeconds = fixedStepSeconds(rule);
        if (rule.count > 0 && startsEarly && stepSeconds) {
            // Division in wall time keeps the hour of day across clock changes. A daily rule with
            // COUNT=100 from 1 January 9:00 and `from` at 31 January 9:00 skips 30 starts; 70 are
            // left, the first on 31 January at 9:00. Rounding down keeps that first start from
            // passing `from`.
            const std::int64_t skipped
                = (wallSeconds(wallTime(from, start.time, start.zone)) - wallSeconds(start.time)) / *stepSeconds;
            // All counted starts lie before the window. The event itself is not refused, as a
            // replacement may still fall inside.
            if (skipped >= rule.count)
                return true;
            if (skipped > 0) {
                followed.count = rule.count - int(skipped);
                firstStart = withWallSeconds(start.time, wallSeconds(start.time) + skipped * *stepSeconds);
            }
        }
        std::unique_ptr<icalrecur_iterator, IteratorDeleter> iterator(icalrecur_iterator_new(followed, firstStart));
        if (!iterator) {
            // The library gives up on a rule that never matches only after
            // searching centuries for a first start.
            logger().warning("Skipped the event ", uid, ": its rule cannot be followed");
            // Charges the price of a rule followed to its limit, to match the time the search
            // took. If that spends a budget, this throws and the event is counted as left out.
            step(maxRuleSteps);
            return false;
        }
        // A rule with no COUNT can jump close to the window without changing which starts it
        // yields. A counted one without even spacing, such as a monthly rule, is followed from
        // DTSTART and pays a step for each past start.
        if (rule.count == 0 && startsEarly)
            icalrecur_iterator_set_start(iterator.get(), wallTime(from, start.time, start.zone));
        // Counts only what keep accepted, so excluded starts and those before the window do not
        // use up the limit.
        std::size_t kept = 0;
        for (int steps = 0; steps < maxRuleSteps; ++steps) {
            step();
            icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next))
                return true;
            // Restores the zone mark and the DATE flag of DTSTART, so the start is converted and
            // given an end in the same way as the first one.
            next.zone = start.time.zone;
            next.is_date = start.time.is_date;
            const ZonedTime occurrence{next, start.zone};
            if (timePoint(occurrence) > window_.to)
                return true;
            // Starts come in time order: later ones would be cut anyway.
            if (keep(occurrence) && ++kept >= window_.maxOccurrencesPerEvent)
                return true;
        }
        logger().warning("Stopped following the rule of ", uid, ": it yields too many occurrences");
        return true;
    }

    // One step of recurrence work, from the file's and the read's budgets.
    void step(std::size_t steps = 1)
    {
        // The file's budget is asked first, and if it refuses, the read's budget is not charged. A
        // null readBudget means there is no limit across files.
        if (!fileBudget_.take(steps) || (window_.readBudget && !window_.readBudget->take(steps)))
            throw BudgetSpent{};
    }

    icalcomponent* calendar_;
    const Window& window_;
    // Shared with the readers of the file's other calendars, so steps spent there are gone here
    // too.
    IcsStepBudget& fileBudget_;
    IcsCalendar& result_;
};

std::mutex& libraryMutex()
{
    // A function-local static is built on first use, and the language makes that safe between
    // threads.
    static std::mutex value;
    return value;
}

} // namespace

// Writes the instant in the basic UTC form, to the second: the epoch gives 19700101T000000Z.
std::string icsUtcText(IcsCalendar::TimePoint point)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(point);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

IcsCalendar IcsCalendar::parse(std::string_view text, const Window& window)
{
    const std::string sane = ics::saneText(text);

    // The library's zone cache and error state are process-wide.
    const std::lock_guard lock(libraryMutex());
    // Otherwise the library may abort the process on an error in its input. The setting is global,
    // so it is made under the lock.
    icalerror_set_errors_are_fatal(0);
    // Declared after the lock, so the tree is freed before the lock is released.
    ComponentPointer root(ics::parseComponents(sane));
    if (!root)
        throw IcsCalendarError("The calendar file holds no calendar");
    // The root is either a calendar itself or a wrapper around several. Only direct children of a
    // wrapper are looked at.
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root.get());
    } else {
        for (icalcomponent* calendar = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); calendar;
             calendar = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(calendar);
    }
    if (calendars.empty())
        throw IcsCalendarError("The calendar file holds no calendar");

    IcsCalendar result;
    // Name and colours come from the first calendar alone, while the occurrences of all of them
    // are gathered in one list.
    result.name = propertyNamed(calendars.front(), "X-WR-CALNAME");
    result.color = propertyNamed(calendars.front(), "COLOR");
    result.appleColor = propertyNamed(calendars.front(), "X-APPLE-CALENDAR-COLOR");
    // One budget for all calendars, so splitting events over many of them does not buy more steps.
    IcsStepBudget fileBudget(window.maxStepsPerFile);
    for (icalcomponent* calendar : calendars) {
        // Must run before the reader, which looks up the zones of its times in this calendar. It
        // draws on the same budget.
        ics::dropHostileZones(calendar, fileBudget);
        CalendarReader(calendar, window, fileBudget, result).read();
    }
    return result;
}

IcsCalendar IcsCalendar::read(const std::filesystem::path& file, const Window& window)
{
    std::error_code error;
    // Taken before the file is opened, so an oversized one is never loaded. Exactly 16777216 bytes
    // still passes.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        throw IcsCalendarError("Cannot read " + file.string() + ": " + error.message());
    if (size > maxFileBytes)
        throw IcsCalendarError("The calendar file " + file.string() + " is too large");
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream content;
    // An empty file ends here too, because inserting no characters sets the stream's fail bit.
    if (!stream || !(content << stream.rdbuf()))
        throw IcsCalendarError("Cannot read " + file.string());
    return parse(content.str(), window);
}

} // namespace platform
