#pragma once

#include "Platform/Calendar/IcsAttendee.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One occurrence of a VEVENT inside the window asked for. A single event
// has one; a recurring event has one per expanded start, with the fields of
// its override where a RECURRENCE-ID replaces it.
struct IcsOccurrence {
    using TimePoint = std::chrono::system_clock::time_point;

    std::optional<std::string> uid;
    std::optional<std::string> summary;
    std::optional<std::string> description;
    std::optional<std::string> location;
    std::optional<std::string> url;
    std::vector<IcsAttendee> attendees;
    bool isAllDay = false;
    TimePoint start;
    TimePoint end;
    // Set for an occurrence of a recurring event: the start the rule gave it
    // (its RECURRENCE-ID), which stays the same when an override moves it.
    std::optional<TimePoint> recurrenceStart;

    bool operator==(const IcsOccurrence&) const = default;
};

} // namespace platform
