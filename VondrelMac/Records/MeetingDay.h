#pragma once

#include "Platform/Values/Date.h"

#include <cstdint>
#include <string>
#include <string_view>

// When a library entry took place, as every list and header tells it: the
// day is worked out from the entry's date against the current one each time
// it is shown (a stored text would go stale overnight). Days are local
// calendar days, in the time zone as it stands at the call.
namespace vondrel::MeetingDay {

// The local calendar day `date` falls on, as a count of days: two dates
// are on the same day exactly when their numbers are equal.
int64_t dayNumber(platform::Date date);

// "Today", "Yesterday", the weekday for the five days before that
// ("Tuesday"), else the date ("Dec 20", with its year when that is not the
// current one: "Dec 20, 2025"). A day after today is told by its date too.
std::string dayText(platform::Date date, platform::Date now);

// What a card, a palette row or a meeting's header shows for its time: the
// stored clock time alone on the day it was made ("6:34 AM"), on any other
// day the day and then the clock time ("Yesterday, 6:34 AM").
std::string whenText(std::string_view clockTime, platform::Date date, platform::Date now);

} // namespace vondrel::MeetingDay
