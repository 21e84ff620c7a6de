#include "VondrelCore/Calendar/StubCalendarSource.h"

namespace vondrel {

StubCalendarSource::StubCalendarSource(std::vector<CalendarEvent> events, CalendarAuthorization auth,
                                       RequestResult requestResult, std::shared_ptr<platform::Clock> clock)
    : stubEvents(std::move(events))
    , auth(auth)
    , requestResult(std::move(requestResult))
    , clock_(std::move(clock))
{
}

CalendarAuthorization StubCalendarSource::authorizationStatus() { return auth; }

bool StubCalendarSource::requestAccess()
{
    if (const auto* error = std::get_if<std::exception_ptr>(&requestResult))
        std::rethrow_exception(*error);
    return std::get<bool>(requestResult);
}

std::vector<CalendarInfo> StubCalendarSource::calendars() { return {}; }

std::vector<CalendarEvent> StubCalendarSource::events(const CalendarIDs&, double within)
{
    const CalendarEvent::TimePoint now = clock_->wallNow();
    std::vector<CalendarEvent> found;
    for (const CalendarEvent& event : stubEvents) {
        if (event.startsWithin(within, now))
            found.push_back(event);
    }
    return found;
}

} // namespace vondrel
