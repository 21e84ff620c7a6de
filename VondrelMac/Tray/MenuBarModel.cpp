#include "VondrelMac/Tray/MenuBarModel.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelMac/Calendar/MeetingLabels.h"
#include "VondrelMac/Environment/QmlForms.h"
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Recording/RecordingArea.h"

#include <QPointer>

#include <cmath>
#include <cstdio>

namespace vondrel {

namespace {

double secondsUntil(const CalendarEvent& event, platform::Date tick)
{
    return std::chrono::duration<double>(event.startDate - tick).count();
}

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

MenuBarModel::MenuBarModel(AppState& state, std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent)
    , state_(state)
    , tick_(clock->wallNow())
{
    connect(&state_.calendar(), &CalendarArea::upcomingEventsChanged, this, &MenuBarModel::changed);
    for (auto signal : {&RecordingArea::isRecordingChanged, &RecordingArea::recordingElapsedSecondsChanged})
        connect(&state_.recording(), signal, this, &MenuBarModel::changed);
    for (auto signal : {&LibraryArea::allRecordingsChanged, &LibraryArea::activeRecordingIDChanged})
        connect(&state_.library(), signal, this, &MenuBarModel::changed);
    QPointer<MenuBarModel> self(this);
    ticker_ = platform::Task(
        [self, clock] {
            auto next = clock->now();
            for (;;) {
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
    return std::max<int64_t>(0, static_cast<int64_t>(std::ceil(secondsUntil(event, tick) / 60)));
}

std::string MenuBarModel::elapsedText(int64_t seconds)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    return buffer;
}

std::optional<std::string> MenuBarModel::activeRecordingTitle() const
{
    const auto& id = state_.library().activeRecordingID();
    if (!id)
        return std::nullopt;
    for (const RecordingDisplay& recording : state_.library().allRecordings())
        if (recording.id == *id)
            return recording.title;
    return std::nullopt;
}

QString MenuBarModel::labelKind() const
{
    if (state_.recording().isRecording())
        return QStringLiteral("recording");
    return labelEvent(state_.calendar().upcomingEvents(), tick_) ? QStringLiteral("countdown") : QStringLiteral("idle");
}

QString MenuBarModel::labelText() const
{
    if (state_.recording().isRecording()) {
        const auto title = activeRecordingTitle();
        return elapsedText() + (title ? " " + QString::fromStdString(*title) : QString());
    }
    if (const auto event = labelEvent(state_.calendar().upcomingEvents(), tick_))
        return QStringLiteral("%1m %2").arg(minutesUntilStart(*event, tick_)).arg(QString::fromStdString(event->title));
    return QStringLiteral("Vondrel");
}

int MenuBarModel::minutesForQml() const
{
    const auto event = labelEvent(state_.calendar().upcomingEvents(), tick_);
    return event ? static_cast<int>(minutesUntilStart(*event, tick_)) : 0;
}

bool MenuBarModel::countdownBold() const
{
    const auto event = labelEvent(state_.calendar().upcomingEvents(), tick_);
    return event && minutesUntilStart(*event, tick_) < boldBelowMinutes;
}

QString MenuBarModel::elapsedText() const
{
    return QString::fromStdString(elapsedText(state_.recording().recordingElapsedSeconds()));
}

QString MenuBarModel::panelSection() const
{
    if (state_.recording().isRecording())
        return QStringLiteral("recording");
    return panelEvent(state_.calendar().upcomingEvents(), tick_) ? QStringLiteral("meeting") : QStringLiteral("idle");
}

QString MenuBarModel::recordingTitle() const
{
    return qml::optionalText(activeRecordingTitle());
}

QString MenuBarModel::meetingTitle() const
{
    const auto event = panelEvent(state_.calendar().upcomingEvents(), tick_);
    return event ? QString::fromStdString(event->title) : QString();
}

QString MenuBarModel::meetingTimeRange() const
{
    const auto event = panelEvent(state_.calendar().upcomingEvents(), tick_);
    return event ? QString::fromStdString(MeetingLabels::timeRangeText(*event)) : QString();
}

QString MenuBarModel::meetingService() const
{
    const auto event = panelEvent(state_.calendar().upcomingEvents(), tick_);
    return event ? qml::optionalText(MeetingLabels::serviceName(event->meetingURL, MeetingLabels::TeamsHosts::joinLinkHosts)) : QString();
}

QString MenuBarModel::meetingAttendees() const
{
    const auto event = panelEvent(state_.calendar().upcomingEvents(), tick_);
    return event ? QString::fromStdString(aitext::joined(event->attendeeNames, ", ")) : QString();
}

bool MenuBarModel::meetingHasLink() const
{
    const auto event = panelEvent(state_.calendar().upcomingEvents(), tick_);
    return event && event->hasMeetingLink();
}

void MenuBarModel::quickRecord()
{
    state_.recording().toggleRecording();
}

void MenuBarModel::stopRecording()
{
    state_.recording().toggleRecording();
}

void MenuBarModel::startRecording()
{
    if (const auto event = panelEvent(state_.calendar().upcomingEvents(), tick_))
        state_.recording().startRecording(*event);
}

void MenuBarModel::joinMeeting()
{
    if (const auto event = panelEvent(state_.calendar().upcomingEvents(), tick_))
        state_.calendar().openMeetingLink(*event);
}

} // namespace vondrel
