#pragma once

#include <libical/ical.h>

namespace platform {

class IcsStepBudget;

namespace ics {

// Drops the calendar's VTIMEZONEs whose rules would stall the library (it
// expands every change of a zone from its first year on, so a rule that
// repeats every minute never finishes), before anything asks it for an
// offset in them; their TZIDs resolve through the system zone database.
// With the file's budget spent, every zone goes.
void dropHostileZones(icalcomponent* calendar, IcsStepBudget& budget);

} // namespace ics
} // namespace platform
