/*
 * Holds the state behind the meeting popup: the event, whether it is shown, the recording state
 * and the actions of its buttons. show stores a new event and its actions, signals them and starts
 * a timed dismissal on a background task, which returns to the main thread to act. A generation
 * counter ties each timer to the show that started it, and both show and dismiss advance it. The
 * text getters read the stored event, which remains after the popup is hidden.
 */
#include "VondrelMac/Calendar/MeetingPopupPanel.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelMac/Calendar/MeetingLabels.h"
#include "VondrelCore/Threading/MainThread.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace vondrel {

MeetingPopupPanel::MeetingPopupPanel(std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent)
    , clock_(std::move(clock))
{
}

MeetingPopupPanel::~MeetingPopupPanel() = default;

void MeetingPopupPanel::show(const CalendarEvent& event, Action onRecord, Action onJoin, Action onDismiss)
{
    event_ = event;
    onRecord_ = std::move(onRecord);
    onJoin_ = std::move(onJoin);
    onDismiss_ = std::move(onDismiss);
    emit eventChanged();
    // A show while shown restarts the fade-in: the window sees it hidden first.
    setShown(false);
    setShown(true);
    startAutoDismiss();
}

void MeetingPopupPanel::startAutoDismiss()
{
    const uint64_t generation = ++generation_;
    QPointer<MeetingPopupPanel> self(this);
    // The sleep uses only copies of the clock and the action, never the panel, which may be
    // destroyed meanwhile; self is dereferenced only on the main thread.
    autoDismiss_ = platform::Task(
        [self, generation, clock = clock_, onDismiss = onDismiss_] {
            try {
                clock->sleepFor(autoDismissDelay);
            } catch (const platform::CancellationError&) {
                // A cancelled sleep ends the task without running the dismiss action.
                return;
            }
            runOnMainThread([self, generation, onDismiss] {
                // Drops a timer whose panel is gone or whose show has been replaced or dismissed.
                if (!self || self->generation_ != generation)
                    return;
                if (onDismiss)
                    onDismiss();
                self->dismiss();
            });
        },
        "Meeting popup dismiss");
}

void MeetingPopupPanel::dismiss()
{
    // Cancelling can't recall a call already queued on the main thread after the sleep ended; the
    // changed generation makes that call return. onDismiss_ is not run here, so callers that need
    // it run it themselves.
    ++generation_;
    autoDismiss_.cancel();
    setShown(false);
}

void MeetingPopupPanel::record()
{
    switch (recording_) {
    case Recording::anotherMeeting:
        // Leaves the popup up and its timer running, since there is nothing to start or stop from
        // here.
        return;
    case Recording::thisMeeting:
        if (onStop_)
            onStop_();
        break;
    case Recording::none:
        if (onRecord_)
            onRecord_();
        break;
    }
    dismiss();
}

void MeetingPopupPanel::followRecording(Recording recording, Action onStop)
{
    // Stored before the comparison, so a new stop action takes effect even when the recording
    // state is unchanged.
    onStop_ = std::move(onStop);
    if (recording_ == recording)
        return;
    recording_ = recording;
    emit recordingChanged();
}

QString MeetingPopupPanel::recordLabel() const
{
    switch (recording_) {
    case Recording::thisMeeting: return QStringLiteral("Stop Recording");
    case Recording::anotherMeeting: return QStringLiteral("Recording Another Meeting");
    case Recording::none: break;
    }
    return QStringLiteral("Start Recording");
}

void MeetingPopupPanel::join()
{
    // Joining does not hide the popup here; the timer goes on.
    if (onJoin_)
        onJoin_();
}

void MeetingPopupPanel::click()
{
    if (onDismiss_)
        onDismiss_();
    dismiss();
}

void MeetingPopupPanel::setShown(bool value)
{
    // Signals real changes only, so a first show emits once and a show while shown emits twice,
    // hidden then shown.
    if (shown_ == value)
        return;
    shown_ = value;
    emit shownChanged();
}

QString MeetingPopupPanel::title() const
{
    // Empty until the first show, as are the other event texts.
    return event_ ? QString::fromStdString(event_->title) : QString();
}

QString MeetingPopupPanel::timeRangeTextForQml() const
{
    return event_ ? QString::fromStdString(MeetingLabels::timeRangeText(*event_)) : QString();
}

QString MeetingPopupPanel::serviceNameForQml() const
{
    const auto name = event_ ? MeetingLabels::serviceName(event_->meetingURL, MeetingLabels::TeamsHosts::anyTeams)
                             : std::nullopt;
    return name ? QString::fromStdString(*name) : QString();
}

QStringList MeetingPopupPanel::attendeeNames() const
{
    QStringList names;
    if (event_)
        for (const auto& name : event_->attendeeNames)
            names << QString::fromStdString(name);
    return names;
}

bool MeetingPopupPanel::hasMeetingLink() const
{
    return event_ && event_->hasMeetingLink();
}

// Places the popup 16 pixels from the right edge and 8 below the top of the available area. For an
// area at (0, 25) that is 1440 wide and a popup 360 wide, this gives (1064, 33).
QPoint MeetingPopupPanel::popupPosition(const QRect& available, const QSize& size)
{
    // QRect's right() is the last pixel inside; the edge is one further.
    return {available.x() + available.width() - size.width() - 16, available.y() + 8};
}

QPoint MeetingPopupPanel::screenPosition() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? popupPosition(screen->availableGeometry(), {width, height}) : QPoint();
}

} // namespace vondrel
