#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// One event of the calendar in a window ahead. Never stored: fetched again
// on every refresh.
struct CalendarEvent {
    using TimePoint = std::chrono::system_clock::time_point;

    std::string id;
    std::string title;
    TimePoint startDate;
    TimePoint endDate;
    bool isAllDay = false;
    std::vector<std::string> attendeeEmails;
    // Position by position the names of attendeeEmails.
    std::vector<std::string> attendeeNames;
    // The join link, when the event has one.
    std::optional<std::string> meetingURL;

    bool hasMeetingLink() const { return meetingURL.has_value(); }
    // Whole minutes, truncated toward zero (negative when the end is first).
    int64_t durationMinutes() const;
    // Whether the start lies between `reference` and `window` seconds after
    // it, both ends included.
    bool startsWithin(double window, TimePoint reference) const;

    bool operator==(const CalendarEvent&) const = default;
};

} // namespace vondrel
