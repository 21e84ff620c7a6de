/*
 * Computes an event's length and its distance from a reference time, both from signed fractional
 * seconds.
 */
#include "VondrelCore/Calendar/CalendarEvent.h"

namespace vondrel {

namespace {

double secondsBetween(CalendarEvent::TimePoint from, CalendarEvent::TimePoint to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

int64_t CalendarEvent::durationMinutes() const
{
    // The cast drops the fraction: 90 seconds give 1, and -90 give -1.
    return static_cast<int64_t>(secondsBetween(startDate, endDate) / 60.0);
}

bool CalendarEvent::startsWithin(double window, TimePoint reference) const
{
    const double ahead = secondsBetween(reference, startDate);
    return ahead >= 0 && ahead <= window;
}

} // namespace vondrel
