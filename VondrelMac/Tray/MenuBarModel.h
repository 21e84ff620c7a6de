#pragma once

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Date.h"
#include "VondrelCore/Calendar/CalendarEvent.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// What the tray icon and its panel show: the running recording, the next
// meeting, or nothing due. The label counts down to a meeting starting in
// the next 30 minutes; the panel shows one starting in the next 2 hours.
// Calendar arithmetic uses `tick`, renewed every 15 s on the state's clock.
// Lives on the GUI thread; every button calls the area that owns the action.
class MenuBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The menu-bar model belongs to the application")

    // "recording", "countdown" or "idle".
    Q_PROPERTY(QString labelKind READ labelKind NOTIFY changed)
    // The label as text (the tray's tooltip): "12m Weekly sync", "62:05 Budget review", "Vondrel".
    Q_PROPERTY(QString labelText READ labelText NOTIFY changed)
    Q_PROPERTY(int minutesUntilStart READ minutesForQml NOTIFY changed)
    Q_PROPERTY(bool countdownBold READ countdownBold NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    // "recording", "meeting" or "idle".
    Q_PROPERTY(QString panelSection READ panelSection NOTIFY changed)
    Q_PROPERTY(QString recordingTitle READ recordingTitle NOTIFY changed)
    Q_PROPERTY(QString meetingTitle READ meetingTitle NOTIFY changed)
    Q_PROPERTY(QString meetingTimeRange READ meetingTimeRange NOTIFY changed)
    Q_PROPERTY(QString meetingService READ meetingService NOTIFY changed)
    Q_PROPERTY(QString meetingAttendees READ meetingAttendees NOTIFY changed)
    Q_PROPERTY(bool meetingHasLink READ meetingHasLink NOTIFY changed)

public:
    static constexpr auto tickInterval = std::chrono::seconds(15);
    static constexpr double earliestStart = -300;
    static constexpr double panelHorizon = 7200;
    static constexpr double labelHorizon = 1800;
    static constexpr int64_t boldBelowMinutes = 5;

    // What the tray reads and calls of the calendar, recording and library
    // areas. Whoever wires it also emits `changed` when those values change.
    struct Neighbours {
        std::function<const std::vector<CalendarEvent>&()> upcomingEvents;
        std::function<bool()> isRecording;
        std::function<int64_t()> recordingElapsedSeconds;
        // The title of the recording in progress; none when nothing is recorded.
        std::function<std::optional<std::string>()> liveRecordingTitle;
        std::function<void()> toggleRecording;
        std::function<void(const CalendarEvent&)> startRecording;
        std::function<void(const CalendarEvent&)> openMeetingLink;
    };

    // Ticks from the clock's present on.
    MenuBarModel(Neighbours neighbours, std::shared_ptr<platform::Clock> clock, QObject* parent = nullptr);
    ~MenuBarModel() override;

    platform::Date tick() const { return tick_; }
    void setTick(platform::Date value);

    // The first timed event starting after `tick` − 300 s and before
    // `tick` + 7200 s (panel) or at most `tick` + 1800 s (label).
    static std::optional<CalendarEvent> panelEvent(const std::vector<CalendarEvent>& events, platform::Date tick);
    static std::optional<CalendarEvent> labelEvent(const std::vector<CalendarEvent>& events, platform::Date tick);
    // Whole minutes to the start, rounded up; 0 once started.
    static int64_t minutesUntilStart(const CalendarEvent& event, platform::Date tick);
    // "62:05": minutes are not folded into hours.
    static std::string elapsedText(int64_t seconds);

    QString labelKind() const;
    QString labelText() const;
    int minutesForQml() const;
    bool countdownBold() const;
    QString elapsedText() const;
    QString panelSection() const;
    QString recordingTitle() const;
    QString meetingTitle() const;
    QString meetingTimeRange() const;
    QString meetingService() const;
    QString meetingAttendees() const;
    bool meetingHasLink() const;

    Q_INVOKABLE void quickRecord();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void joinMeeting();

signals:
    void changed();

private:
    Neighbours neighbours_;
    platform::Date tick_;
    platform::Task ticker_;
};

} // namespace vondrel
