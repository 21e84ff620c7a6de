#pragma once

#include "VondrelCore/Calendar/CalendarAuthorization.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Calendar/CalendarInfo.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondrel {

// Where the calendar observer gets its answers. Calls block; the caller
// picks the thread.
class CalendarEventSource {
public:
    using CalendarIDs = std::optional<std::set<std::string>>;

    virtual ~CalendarEventSource() = default;

    virtual CalendarAuthorization authorizationStatus() = 0;
    // May throw.
    virtual bool requestAccess() = 0;
    virtual std::vector<CalendarInfo> calendars() = 0;
    // The events between now and `within` seconds from now, in calendars
    // named by `calendarIDs` (none: every calendar; empty: no calendar).
    // May throw.
    virtual std::vector<CalendarEvent> events(const CalendarIDs& calendarIDs, double within) = 0;
};

} // namespace vondrel
