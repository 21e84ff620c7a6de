/*
 * Sets recording, library and calendar state directly, so that the recording bar's states show
 * without any audio being captured. showRecording() and showIdle() are opposites over the same
 * five values of the recording area. setUpcomingMeetings() stands apart and replaces the
 * calendar's list of events whole.
 */
#include "VondrelMac/tests/qml/RecorderTestSupport.h"

#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/State/AppState.h"

#include <chrono>

namespace vondrel {

RecorderTestSupport::RecorderTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

void RecorderTestSupport::showRecording(bool paused, qint64 seconds, const QVariantList& levels)
{
    auto& recording = state_.recording();
    std::vector<float> values;
    for (const auto& level : levels)
        values.push_back(level.toFloat());
    recording.setAudioLevels(std::move(values));
    recording.setRecordingElapsedSeconds(seconds);
    recording.setIsPaused(paused);
    // An id already set is kept, so a second call can change the levels or pause without moving to
    // another selection.
    if (!recording.liveRecordingID())
        recording.setLiveRecordingID(state_.library().activeRecordingID());
    recording.setIsRecording(true);
}

void RecorderTestSupport::showIdle()
{
    auto& recording = state_.recording();
    // A ticker left running would count on from the zero set below.
    recording.stopElapsedTimer();
    recording.setIsRecording(false);
    recording.setLiveRecordingID(std::nullopt);
    recording.setIsPaused(false);
    recording.setRecordingElapsedSeconds(0);
    recording.setAudioLevels({});
}

void RecorderTestSupport::setUpcomingMeetings(const QStringList& titles, const QVariantList& starts)
{
    std::vector<CalendarEvent> events;
    // The shorter list decides: three titles with two dates give two meetings, meeting-0 and
    // meeting-1.
    for (qsizetype i = 0; i < titles.size() && i < starts.size(); ++i) {
        CalendarEvent event;
        event.id = "meeting-" + std::to_string(i);
        event.title = titles[i].toStdString();
        event.startDate = std::chrono::system_clock::time_point(std::chrono::milliseconds(starts[i].toDateTime().toMSecsSinceEpoch()));
        event.endDate = event.startDate + std::chrono::minutes(30);
        events.push_back(std::move(event));
    }
    state_.calendar().setUpcomingEvents(std::move(events));
}

} // namespace vondrel
