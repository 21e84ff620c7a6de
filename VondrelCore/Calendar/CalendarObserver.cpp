/*
 * Passes calendar queries on to the shared source and narrows its events to the upcoming meetings.
 */
#include "VondrelCore/Calendar/CalendarObserver.h"

#include <stdexcept>

namespace vondrel {

CalendarObserver::CalendarObserver(std::shared_ptr<EventSource> source)
    : source_(std::move(source))
{
    // Rejecting null here lets the methods below use the pointer unchecked, as the member is
    // const.
    if (!source_)
        throw std::invalid_argument("CalendarObserver needs a source");
}

CalendarObserver::Authorization CalendarObserver::authorizationStatus() const { return source_->authorizationStatus(); }

bool CalendarObserver::requestAccess() const { return source_->requestAccess(); }

std::vector<CalendarInfo> CalendarObserver::calendars() const { return source_->calendars(); }

std::vector<CalendarEvent> CalendarObserver::events(const EventSource::CalendarIDs& calendarIDs, double within) const
{
    return source_->events(calendarIDs, within);
}

std::vector<CalendarEvent> CalendarObserver::upcomingMeetings(CalendarEvent::TimePoint reference,
                                                              const EventSource::CalendarIDs& calendarIDs, double within) const
{
    std::vector<CalendarEvent> kept;
    // The returned vector lives until the loop ends and belongs to it, so kept events can be moved
    // out.
    for (CalendarEvent& event : source_->events(calendarIDs, within)) {
        // A source may also list running events. With a reference of 10:00 and 3600 seconds, a
        // 9:55 start is dropped and an 11:00 start kept.
        if (event.hasMeetingLink() && event.startsWithin(within, reference))
            kept.push_back(std::move(event));
    }
    return kept;
}

} // namespace vondrel
