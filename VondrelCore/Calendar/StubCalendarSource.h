#pragma once

#include "VondrelCore/Calendar/CalendarEventSource.h"

#include "Platform/Concurrency/Clock.h"

#include <exception>
#include <memory>
#include <variant>

namespace vondrel {

// A calendar source that answers from its fields, for previews and
// development. Its owner changes the fields between calls.
class StubCalendarSource final : public CalendarEventSource {
public:
    // The granted flag, or the error requestAccess() throws.
    using RequestResult = std::variant<bool, std::exception_ptr>;

    StubCalendarSource(std::vector<CalendarEvent> events, CalendarAuthorization auth, RequestResult requestResult,
                       std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    // The events it lists (a field cannot share the name of the query).
    std::vector<CalendarEvent> stubEvents;
    CalendarAuthorization auth;
    RequestResult requestResult;

    CalendarAuthorization authorizationStatus() override;
    bool requestAccess() override;
    // Always empty.
    std::vector<CalendarInfo> calendars() override;
    // Ignores the calendar set: the events starting from now to `within`
    // seconds on, both included, in their order.
    std::vector<CalendarEvent> events(const CalendarIDs& calendarIDs, double within) override;

private:
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace vondrel
