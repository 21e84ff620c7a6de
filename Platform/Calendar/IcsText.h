#pragma once

#include <libical/ical.h>

#include <string>
#include <string_view>

namespace platform::ics {

// The file's text as the library may read it: ill-formed UTF-8 and NULs
// (the library reads up to one) become U+FFFD. Throws IcsCalendarError for
// a line longer than 64 KiB.
std::string saneText(std::string_view text);

// The library's parse of the text, fed a line at a time (its own string
// reader takes quadratic time on a long line); null when nothing parses.
icalcomponent* parseComponents(std::string_view text);

} // namespace platform::ics
