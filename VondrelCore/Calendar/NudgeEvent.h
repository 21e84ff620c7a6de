#pragma once

#include "VondrelCore/Calendar/CalendarEvent.h"

#include <cstdint>
#include <string>

namespace vondrel {

// One announcement of a meeting that starts soon.
struct NudgeEvent {
    std::string id;
    std::string title;
    // Whole seconds from the poll to the start, never negative.
    int64_t secondsUntilStart = 0;
    CalendarEvent event;

    bool operator==(const NudgeEvent&) const = default;
};

} // namespace vondrel
