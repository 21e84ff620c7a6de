#pragma once

#include "Platform/Calendar/IcsOccurrence.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IcsStepBudget;

// A .ics calendar read for one time window: its name and colour as written,
// and the occurrences of its events that overlap the window, in file order
// (occurrences of one event in time order).
struct IcsCalendar {
    using TimePoint = std::chrono::system_clock::time_point;

    struct Window {
        TimePoint from;
        TimePoint to;
        // Occurrences kept per event; a rule that yields more is cut here.
        std::size_t maxOccurrencesPerEvent = 200;
        // Recurrence steps (see IcsStepBudget) one file may take.
        std::size_t maxStepsPerFile = 100000;
        // Shared by the files of one read when set.
        IcsStepBudget* readBudget = nullptr;
    };

    std::optional<std::string> name;        // X-WR-CALNAME
    std::optional<std::string> color;       // COLOR (a CSS colour name)
    std::optional<std::string> appleColor;  // X-APPLE-CALENDAR-COLOR ("#RRGGBB" or "#RRGGBBAA")
    std::vector<IcsOccurrence> occurrences;
    // A step budget ran out: recurring events from there on are left out
    // (single events are still listed).
    bool incomplete = false;

    // Every VCALENDAR of `text` read as one calendar. An event overlaps the
    // window when it starts at or before its end and ends after its start
    // (a zero-length event: starts within it). Times with a TZID resolve
    // through the file's VTIMEZONE, else the system zone database; unknown
    // zones and floating times are local, DATE values are all-day from
    // local midnight. A broken event, or a rule with FREQ=SECONDLY, is
    // skipped with a warning; so is a VTIMEZONE whose rules change more often
    // than monthly (its TZID then resolves through the system zone
    // database). Ill-formed UTF-8 reads as U+FFFD. Throws IcsCalendarError
    // when the text holds no VCALENDAR or a line longer than 64 KiB.
    static IcsCalendar parse(std::string_view text, const Window& window);
    // Throws IcsCalendarError when the file cannot be read or parsed.
    static IcsCalendar read(const std::filesystem::path& file, const Window& window);
};

// A time point as an iCalendar UTC date-time, "yyyyMMddTHHmmssZ".
std::string icsUtcText(IcsCalendar::TimePoint point);

class IcsCalendarError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
