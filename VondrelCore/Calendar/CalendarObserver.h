#pragma once

#include "VondrelCore/Calendar/CalendarEventSource.h"

#include <memory>

namespace vondrel {

// The application's one door to the calendar: forwards to its source and
// adds the upcoming-meetings filter. Keeps no state besides the source, so
// calls from several threads may overlap.
class CalendarObserver {
public:
    using Authorization = CalendarAuthorization;
    using EventSource = CalendarEventSource;

    explicit CalendarObserver(std::shared_ptr<EventSource> source);

    Authorization authorizationStatus() const;
    bool requestAccess() const;
    std::vector<CalendarInfo> calendars() const;
    std::vector<CalendarEvent> events(const EventSource::CalendarIDs& calendarIDs, double within) const;
    // The source's events with a join link that start between `reference`
    // and `within` seconds after it, both included, in the source's order.
    // A failure of the source reaches the caller unchanged.
    std::vector<CalendarEvent> upcomingMeetings(CalendarEvent::TimePoint reference,
                                                const EventSource::CalendarIDs& calendarIDs, double within) const;

private:
    const std::shared_ptr<EventSource> source_;
};

} // namespace vondrel
