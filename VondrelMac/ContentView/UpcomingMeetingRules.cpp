/*
 * Answers questions about a meeting row by converting Qt times to the calendar's time point and
 * passing them to the shared calendar and display code.
 */
#include "VondrelMac/ContentView/UpcomingMeetingRules.h"

#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <chrono>

namespace vondrel {

namespace {

CalendarEvent::TimePoint timePoint(const QDateTime& time)
{
    // Counted from the UTC epoch, so times given in different zones compare correctly.
    return CalendarEvent::TimePoint(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

} // namespace

bool UpcomingMeetingRules::startsSoon(const QDateTime& start, const QDateTime& now)
{
    if (!start.isValid() || !now.isValid())
        return false;
    // A throwaway event with only its start set, which leaves the window test to CalendarEvent.
    CalendarEvent event;
    event.startDate = timePoint(start);
    return event.startsWithin(startingSoonSeconds, timePoint(now));
}

QString UpcomingMeetingRules::clockTime(const QDateTime& time)
{
    return time.isValid() ? QString::fromStdString(formatClockTime(timePoint(time))) : QString();
}

QString UpcomingMeetingRules::attendeeLine(const QStringList& emails)
{
    // mid() stops at the end of the list, so one or two addresses are joined as they are.
    return emails.mid(0, shownAttendees).join(QStringLiteral(", "));
}

} // namespace vondrel
