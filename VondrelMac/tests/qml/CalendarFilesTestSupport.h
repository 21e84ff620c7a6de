#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Clock;
}

namespace vondrel {

class SettingsStore;

// The .ics calendars folder of the window's tests: writes calendars whose
// events start relative to the program's clock, and forgets the consent.
class CalendarFilesTestSupport : public QObject {
    Q_OBJECT
public:
    // Points the program's settings at `folder`.
    CalendarFilesTestSupport(std::shared_ptr<SettingsStore> settings, std::filesystem::path folder,
                             std::shared_ptr<platform::Clock> clock);

    // One calendar file `<id>.ics` (title, "#RRGGBB" colour, "" for none).
    // Each event is a map: uid, title, startIn (seconds from the clock's
    // now), minutes (default 30), allDay (today's date), emails, names
    // (common names by position), url, rule (an RRULE value).
    Q_INVOKABLE void writeCalendar(const QString& id, const QString& title, const QString& color, const QVariantList& events);
    // No calendars and no consent: the card asks again.
    Q_INVOKABLE void reset();
    // The consent "Allow" records, without the card.
    Q_INVOKABLE void consent();

    // What the event maps hold, for events listed without a file.
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint secondsFrom(TimePoint now, double seconds);
    static std::vector<std::string> texts(const QVariant& value);

private:
    std::shared_ptr<SettingsStore> settings_;
    std::filesystem::path folder_;
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace vondrel
