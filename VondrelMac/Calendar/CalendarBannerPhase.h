#pragma once

namespace vondrel {

// The two steps of the calendar banner: asking for calendar access, then
// choosing calendars.
enum class CalendarBannerPhase {
    ask,
    pick
};

} // namespace vondrel
