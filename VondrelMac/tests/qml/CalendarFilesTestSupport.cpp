/*
 * Writes iCalendar files into a folder the program's settings point at, so that tests go through
 * the real reading of calendars. Event maps from QML become VEVENT texts with times counted from
 * the program's clock, and the whole calendar is written as one file. Consent is a separate
 * setting, so files alone do not grant access.
 */
#include "VondrelMac/tests/qml/CalendarFilesTestSupport.h"

#include "Platform/Calendar/IcsCalendar.h"
#include "Platform/Concurrency/Clock.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"

#include <QDate>
#include <QDateTime>
#include <QVariantMap>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

using TimePoint = CalendarFilesTestSupport::TimePoint;

std::string dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

// One event as a VEVENT, its times from `now`.
std::string vevent(const QVariantMap& event, TimePoint now)
{
    std::string text = "BEGIN:VEVENT\r\nUID:" + event.value("uid").toString().toStdString() + "\r\nSUMMARY:"
        + event.value("title").toString().toStdString() + "\r\n";
    if (event.value("allDay").toBool()) {
        // Today is the date in local time, while the timed events below are written in UTC. DTEND
        // is exclusive for whole days, so a single day ends on the next date.
        const QDate today = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()).date();
        text += "DTSTART;VALUE=DATE:" + dateText(today) + "\r\nDTEND;VALUE=DATE:" + dateText(today.addDays(1)) + "\r\n";
    } else {
        // With startIn 600 and no minutes given, the event starts 600 seconds from now and ends 30
        // * 60 seconds later, at 2400.
        const TimePoint start = CalendarFilesTestSupport::secondsFrom(now, event.value("startIn").toDouble());
        const double minutes = event.value("minutes", 30).toDouble();
        text += "DTSTART:" + platform::icsUtcText(start) + "\r\nDTEND:" + platform::icsUtcText(CalendarFilesTestSupport::secondsFrom(start, minutes * 60))
            + "\r\n";
    }
    const auto emails = CalendarFilesTestSupport::texts(event.value("emails"));
    const auto names = CalendarFilesTestSupport::texts(event.value("names"));
    // Names are matched by position: with two emails and one name, the second attendee is written
    // without a CN.
    for (size_t i = 0; i < emails.size(); ++i)
        text += "ATTENDEE" + (i < names.size() ? ";CN=" + names[i] : std::string()) + ":mailto:" + emails[i] + "\r\n";
    if (const QString url = event.value("url").toString(); !url.isEmpty())
        text += "URL:" + url.toStdString() + "\r\n";
    if (const QString rule = event.value("rule").toString(); !rule.isEmpty())
        text += "RRULE:" + rule.toStdString() + "\r\n";
    return text + "END:VEVENT\r\n";
}

} // namespace


CalendarFilesTestSupport::CalendarFilesTestSupport(std::shared_ptr<SettingsStore> settings, fs::path folder,
                                                   std::shared_ptr<platform::Clock> clock)
    : settings_(std::move(settings))
    , folder_(std::move(folder))
    , clock_(std::move(clock))
{
    // Reads the member, because the folder parameter has already been moved from.
    settings_->setString(SettingsKeys::calendarsFolder, folder_.string());
}

CalendarFilesTestSupport::TimePoint CalendarFilesTestSupport::secondsFrom(TimePoint now, double seconds)
{
    // Goes through a floating-point duration so that fractions of a second count; the cast then
    // cuts to the clock's own tick.
    return now + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
}

std::vector<std::string> CalendarFilesTestSupport::texts(const QVariant& value)
{
    // A missing value gives an empty list, so an event without emails simply gets no attendees.
    std::vector<std::string> out;
    for (const QString& text : value.toStringList())
        out.push_back(text.toStdString());
    return out;
}

void CalendarFilesTestSupport::writeCalendar(const QString& id, const QString& title, const QString& color, const QVariantList& events)
{
    fs::create_directories(folder_);
    // Read once, so all events of the calendar are placed from the same moment.
    const auto now = clock_->wallNow();
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vondrel tests//EN\r\nX-WR-CALNAME:" + title.toStdString() + "\r\n";
    if (!color.isEmpty())
        text += "X-APPLE-CALENDAR-COLOR:" + color.toStdString() + "\r\n";
    for (const QVariant& event : events)
        text += vevent(event.toMap(), now);
    // Binary mode keeps the CRLF line ends as written. An existing file with this ID is replaced,
    // and the stream closes with the statement, so the file is complete on return.
    std::ofstream(folder_ / (id.toStdString() + ".ics"), std::ios::binary) << text << "END:VCALENDAR\r\n";
}

void CalendarFilesTestSupport::reset()
{
    std::error_code ignored;
    // The error code overload does not throw, so a failed removal does not stop the reset. The
    // setting still points at the folder, and writeCalendar creates it again.
    fs::remove_all(folder_, ignored);
    settings_->remove(SettingsKeys::calendarAccessGranted);
}

void CalendarFilesTestSupport::consent() { settings_->setBoolean(SettingsKeys::calendarAccessGranted, true); }

} // namespace vondrel
