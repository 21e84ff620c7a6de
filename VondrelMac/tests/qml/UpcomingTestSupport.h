#pragma once

#include "Platform/Testing/Gate.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <filesystem>
#include <memory>

namespace vondrel {

class AppState;
class SettingsStore;

namespace test {
struct AnthropicStandIn;
}

// The calendar of the upcoming-meetings tests: the calendars the calendar
// files support writes, read through the program's calendar source with
// its consent, or events put into the calendar area directly; and the
// loopback stand-in of the text-generation provider that briefs ask.
class UpcomingTestSupport : public QObject {
    Q_OBJECT
public:
    UpcomingTestSupport(AppState& state, std::shared_ptr<SettingsStore> settings, std::filesystem::path folder,
        QObject* parent = nullptr);
    ~UpcomingTestSupport() override;

    // Consent given, then the launch's calendar load: the calendars, the
    // enabled set and a first fetch. The minute loop is stopped, so only
    // the test moves the calendar. False when the load did not settle.
    Q_INVOKABLE bool launchCalendar();
    // The minute loop's popup check, now.
    Q_INVOKABLE void checkMeetingPopup();
    // Lists `events` (as for writeCalendar, plus id) in the calendar area
    // directly, with no calendar behind them.
    Q_INVOKABLE void listEvents(const QVariantList& events);
    // The provider briefs ask (a key and a cloud summary model); while held
    // its replies wait.
    Q_INVOKABLE void startBriefProvider();
    Q_INVOKABLE void holdBriefReplies(bool held);
    Q_INVOKABLE int briefRequests() const;
    // No calendars, events, consent, mark, brief or popup; the provider released.
    Q_INVOKABLE void reset();

private:
    AppState& state_;
    std::shared_ptr<SettingsStore> settings_;
    std::filesystem::path folder_;
    std::shared_ptr<platform::testsupport::Gate> hold_;
    std::unique_ptr<test::AnthropicStandIn> provider_;
};

} // namespace vondrel
