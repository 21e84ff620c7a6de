#pragma once

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Task.h"
#include "VondrelCore/Calendar/CalendarEvent.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondrel {

// The floating card shown when a meeting starts: which event it shows, its
// three actions and the 30-second dismiss on the state's clock. The window
// (MeetingPopupWindow.qml) follows `shown` and fades itself; the panel is
// made once and only ever hidden. Lives on the GUI thread.
class MeetingPopupPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting popup belongs to the application state")

    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QString title READ title NOTIFY eventChanged)
    Q_PROPERTY(QString timeRangeText READ timeRangeTextForQml NOTIFY eventChanged)
    Q_PROPERTY(QString serviceName READ serviceNameForQml NOTIFY eventChanged)
    Q_PROPERTY(QStringList attendeeNames READ attendeeNames NOTIFY eventChanged)
    Q_PROPERTY(bool hasMeetingLink READ hasMeetingLink NOTIFY eventChanged)
    // The record button follows the recording: "Start Recording", "Stop
    // Recording" while its own meeting records, and, disabled, "Recording
    // Another Meeting" while another recording runs.
    Q_PROPERTY(QString recordLabel READ recordLabel NOTIFY recordingChanged)
    Q_PROPERTY(bool canRecord READ canRecord NOTIFY recordingChanged)

public:
    using Action = std::function<void()>;

    // What records now, as the card's meeting sees it.
    enum class Recording { none, thisMeeting, anotherMeeting };

    static constexpr int width = 340;
    static constexpr int height = 260;
    static constexpr std::chrono::seconds autoDismissDelay{30};

    explicit MeetingPopupPanel(std::shared_ptr<platform::Clock> clock, QObject* parent = nullptr);
    ~MeetingPopupPanel() override;

    // Replaces the card with one for `event`, shows the panel and restarts
    // the 30-second dismiss. Record runs its action and dismisses; join
    // leaves the panel up; a click anywhere runs the dismiss action and
    // dismisses, as does the timer.
    void show(const CalendarEvent& event, Action onRecord, Action onJoin, Action onDismiss);
    // Stops the timer and hides the panel.
    Q_INVOKABLE void dismiss();
    // By what records: starts the card's meeting, stops its recording, or
    // does nothing while another meeting records; the first two dismiss.
    Q_INVOKABLE void record();
    // Whoever runs the recordings tells the card what records now and how
    // a recording of its own meeting stops.
    void followRecording(Recording recording, Action onStop);
    Recording recording() const { return recording_; }
    QString recordLabel() const;
    bool canRecord() const { return recording_ != Recording::anotherMeeting; }
    Q_INVOKABLE void join();
    Q_INVOKABLE void click();

    bool isShown() const { return shown_; }
    const std::optional<CalendarEvent>& event() const { return event_; }
    QString title() const;
    QString timeRangeTextForQml() const;
    QString serviceNameForQml() const;
    QStringList attendeeNames() const;
    bool hasMeetingLink() const;

    // The window's top-left corner: 16 in from the right of the available
    // area and 8 below its top.
    static QPoint popupPosition(const QRect& available, const QSize& size);
    // The position on the primary screen; the origin without a screen. A
    // member: QML reaches no static function through the type's name.
    Q_INVOKABLE QPoint screenPosition() const;

signals:
    void shownChanged();
    void eventChanged();
    void recordingChanged();

private:
    void setShown(bool value);
    void startAutoDismiss();

    std::shared_ptr<platform::Clock> clock_;
    std::optional<CalendarEvent> event_;
    Action onRecord_;
    Action onJoin_;
    Action onDismiss_;
    Action onStop_;
    Recording recording_ = Recording::none;
    bool shown_ = false;
    // Each show and dismiss starts a new generation; a timer of an older
    // one does nothing when it wakes.
    uint64_t generation_ = 0;
    platform::Task autoDismiss_;
};

} // namespace vondrel
