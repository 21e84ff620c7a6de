#include "VondrelMac/tests/qml/CalendarFilesTestSupport.h"

#include "Platform/Calendar/IcsCalendar.h"
#include "Platform/Concurrency/Clock.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"

#include <QDateTime>
#include <QVariantMap>

#include <chrono>
#include <fstream>

namespace vondrel {

namespace fs = std::filesystem;

CalendarFilesTestSupport::CalendarFilesTestSupport(std::shared_ptr<SettingsStore> settings, fs::path folder,
                                                   std::shared_ptr<platform::Clock> clock)
    : settings_(std::move(settings))
    , folder_(std::move(folder))
    , clock_(std::move(clock))
{
    settings_->setString(SettingsKeys::calendarsFolder, folder_.string());
}

void CalendarFilesTestSupport::writeCalendar(const QString& id, const QString& title, const QString& color, const QVariantList& events)
{
    using namespace std::chrono;
    fs::create_directories(folder_);
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//vondrel tests//EN\r\nX-WR-CALNAME:" + title.toStdString() + "\r\n";
    if (!color.isEmpty())
        text += "COLOR:" + color.toStdString() + "\r\n";
    for (const QVariant& value : events) {
        const QVariantMap event = value.toMap();
        const auto start = time_point_cast<seconds>(clock_->wallNow()) + seconds(event.value("start").toLongLong());
        const auto length = minutes(event.value("minutes", 30).toInt());
        text += "BEGIN:VEVENT\r\nUID:" + event.value("uid").toString().toStdString() + "\r\nSUMMARY:" + event.value("title").toString().toStdString() + "\r\n";
        if (event.value("allDay").toBool()) {
            const QDate day = QDateTime::fromSecsSinceEpoch(start.time_since_epoch().count()).date();
            text += "DTSTART;VALUE=DATE:" + day.toString("yyyyMMdd").toStdString() + "\r\nDTEND;VALUE=DATE:"
                + day.addDays(1).toString("yyyyMMdd").toStdString() + "\r\n";
        } else {
            text += "DTSTART:" + platform::icsUtcText(start) + "\r\nDTEND:" + platform::icsUtcText(start + length) + "\r\n";
        }
        for (const QString& attendee : event.value("attendees").toStringList())
            text += "ATTENDEE:mailto:" + attendee.toStdString() + "\r\n";
        if (const QString url = event.value("url").toString(); !url.isEmpty())
            text += "URL:" + url.toStdString() + "\r\n";
        if (const QString rule = event.value("rrule").toString(); !rule.isEmpty())
            text += "RRULE:" + rule.toStdString() + "\r\n";
        text += "END:VEVENT\r\n";
    }
    text += "END:VCALENDAR\r\n";
    std::ofstream(folder_ / (id.toStdString() + ".ics"), std::ios::binary) << text;
}

void CalendarFilesTestSupport::reset()
{
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    settings_->remove(SettingsKeys::calendarAccessGranted);
}

void CalendarFilesTestSupport::consent() { settings_->setBoolean(SettingsKeys::calendarAccessGranted, true); }

} // namespace vondrel
