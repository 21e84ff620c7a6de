/*
 * Supplies the menu-bar label and its panel from what the neighbours report and from tick_, the
 * time of the last clock tick. A background task posts the time to the main thread, setTick stores
 * it and emits changed(), and the getters work out their answers afresh. No event is cached: panel
 * texts and panel actions pick theirs through the same panelEvent. A running recording outranks an
 * upcoming meeting in label and panel.
 */
#include "VondrelMac/Tray/MenuBarModel.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Calendar/MeetingLabels.h"
#include "VondrelMac/Areas/QmlForms.h"

#include <QPointer>

#include <cmath>
#include <cstdio>

namespace vondrel {

namespace {

// Negative once the event has begun: a start 30 seconds before the tick gives -30.
double secondsUntil(const CalendarEvent& event, platform::Date tick)
{
    return std::chrono::duration<double>(event.startDate - tick).count();
}

// Returns the first match in list order, which is the soonest event only if the list is sorted by
// start. The lower bound is exclusive; horizonIncluded decides whether an event exactly at the
// horizon counts.
std::optional<CalendarEvent> firstTimedEvent(
    const std::vector<CalendarEvent>& events, platform::Date tick, double horizon, bool horizonIncluded)
{
    for (const CalendarEvent& event : events) {
        if (event.isAllDay)
            continue;
        const double d = secondsUntil(event, tick);
        if (d > MenuBarModel::earliestStart && (horizonIncluded ? d <= horizon : d < horizon))
            return event;
    }
    return std::nullopt;
}

} // namespace

MenuBarModel::MenuBarModel(Neighbours neighbours, std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent)
    , neighbours_(std::move(neighbours))
    , tick_(clock->wallNow())
{
    // The task can outlive the model, so it holds a QPointer, which turns null when the model is
    // destroyed; the posted function tests it on the main thread before use.
    QPointer<MenuBarModel> self(this);
    ticker_ = platform::Task(
        [self, clock] {
            auto next = clock->now();
            for (;;) {
                // Each deadline is counted from the previous one, not from the moment of waking,
                // so delays do not add up. The loop has no break and ends only through an
                // exception.
                next += tickInterval;
                clock->sleepUntil(next);
                runOnMainThread([self, now = clock->wallNow()] {
                    if (self)
                        self->setTick(now);
                });
            }
        },
        "Menu-bar clock");
}

MenuBarModel::~MenuBarModel() = default;

void MenuBarModel::setTick(platform::Date value)
{
    tick_ = value;
    emit changed();
}

std::optional<CalendarEvent> MenuBarModel::panelEvent(const std::vector<CalendarEvent>& events, platform::Date tick)
{
    return firstTimedEvent(events, tick, panelHorizon, false);
}

std::optional<CalendarEvent> MenuBarModel::labelEvent(const std::vector<CalendarEvent>& events, platform::Date tick)
{
    return firstTimedEvent(events, tick, labelHorizon, true);
}

int64_t MenuBarModel::minutesUntilStart(const CalendarEvent& event, platform::Date tick)
{
    // Rounds up, so a started minute counts in full: 61 seconds give 2, 60 give 1. An event that
    // has already begun gives 0, not a negative number.
    return std::max<int64_t>(0, static_cast<int64_t>(std::ceil(secondsUntil(event, tick) / 60)));
}

std::string MenuBarModel::elapsedText(int64_t seconds)
{
    char buffer[32];
    // Minutes are not split into hours: 3725 seconds give "62:05".
    std::snprintf(buffer, sizeof buffer, "%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return buffer;
}

QString MenuBarModel::labelKind() const
{
    if (neighbours_.isRecording())
        return QStringLiteral("recording");
    return labelEvent(neighbours_.upcomingEvents(), tick_) ? QStringLiteral("countdown") : QStringLiteral("idle");
}

QString MenuBarModel::labelText() const
{
    if (neighbours_.isRecording()) {
        const auto title = neighbours_.liveRecordingTitle();
        return elapsedText() + (title ? " " + QString::fromStdString(*title) : QString());
    }
    // The title is filled in last, so a "%1" inside it is left alone. An event 90 seconds away
    // called "Standup" reads "2m Standup".
    if (const auto event = labelEvent(neighbours_.upcomingEvents(), tick_))
        return QStringLiteral("%1m %2").arg(minutesUntilStart(*event, tick_)).arg(QString::fromStdString(event->title));
    return QStringLiteral("Vondrel");
}

int MenuBarModel::minutesForQml() const
{
    const auto event = labelEvent(neighbours_.upcomingEvents(), tick_);
    // 0 means either no event or one that has begun; labelKind tells them apart.
    return event ? static_cast<int>(minutesUntilStart(*event, tick_)) : 0;
}

bool MenuBarModel::countdownBold() const
{
    const auto event = labelEvent(neighbours_.upcomingEvents(), tick_);
    return event && minutesUntilStart(*event, tick_) < boldBelowMinutes;
}

QString MenuBarModel::elapsedText() const
{
    return QString::fromStdString(elapsedText(neighbours_.recordingElapsedSeconds()));
}

QString MenuBarModel::panelSection() const
{
    if (neighbours_.isRecording())
        return QStringLiteral("recording");
    return panelEvent(neighbours_.upcomingEvents(), tick_) ? QStringLiteral("meeting") : QStringLiteral("idle");
}

QString MenuBarModel::recordingTitle() const
{
    return qml::optionalText(neighbours_.liveRecordingTitle());
}

QString MenuBarModel::meetingTitle() const
{
    const auto event = panelEvent(neighbours_.upcomingEvents(), tick_);
    return event ? QString::fromStdString(event->title) : QString();
}

QString MenuBarModel::meetingTimeRange() const
{
    const auto event = panelEvent(neighbours_.upcomingEvents(), tick_);
    return event ? QString::fromStdString(MeetingLabels::timeRangeText(*event)) : QString();
}

QString MenuBarModel::meetingService() const
{
    const auto event = panelEvent(neighbours_.upcomingEvents(), tick_);
    return event ? qml::optionalText(MeetingLabels::serviceName(event->meetingURL, MeetingLabels::TeamsHosts::joinLinkHosts)) : QString();
}

QString MenuBarModel::meetingAttendees() const
{
    const auto event = panelEvent(neighbours_.upcomingEvents(), tick_);
    return event ? QString::fromStdString(aitext::joined(event->attendeeNames, ", ")) : QString();
}

bool MenuBarModel::meetingHasLink() const
{
    const auto event = panelEvent(neighbours_.upcomingEvents(), tick_);
    return event && event->hasMeetingLink();
}

void MenuBarModel::quickRecord()
{
    // Shares one toggle with stopRecording; the model keeps no recording flag, so the neighbour
    // decides what the toggle does.
    neighbours_.toggleRecording();
}

void MenuBarModel::stopRecording()
{
    neighbours_.toggleRecording();
}

void MenuBarModel::startRecording()
{
    // The event is looked up again at the click, and nothing happens if none is within the panel's
    // horizon any more.
    if (const auto event = panelEvent(neighbours_.upcomingEvents(), tick_))
        neighbours_.startRecording(*event);
}

void MenuBarModel::joinMeeting()
{
    if (const auto event = panelEvent(neighbours_.upcomingEvents(), tick_))
        neighbours_.openMeetingLink(*event);
}

} // namespace vondrel
