/*
 * Turns change signals from the app state into named steps on a Timeline. Handlers run whenever a
 * signal fires, some checking the state first, and pass a step name to mark(), which keeps only
 * the first time of each name, so repeated signals add nothing.
 */
#include "bench/VondrelMac/ProcessingTimeline.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/State/AppStateAreas.h"

#include <utility>

namespace vondrel::bench {

// The connections have no receiver object to end them, so `state` and `timeline`, held by
// reference, must outlive the last signal; `id` is copied.
void watch(AppState& state, Timeline& timeline, const platform::Uuid& id)
{
    QObject::connect(&state.processing(), &ProcessingArea::transcriptionStatusChanged, [&state, &timeline] {
        const auto& status = state.processing().transcriptionStatus();
        if (!status) {
            // A status cleared before transcription began, say after model loading, is not marked.
            if (timeline.has("transcribing"))
                timeline.mark("status cleared");
            return;
        }
        // The first matching prefix wins, so longer ones come first: "Identifying speakers (basic
        // mode)" would otherwise be marked "diarizing". A status that matches none marks nothing.
        for (const auto& [prefix, step] : std::vector<std::pair<std::string, std::string>>{
                 {"Downloading transcription model", "recogniser set-up"},
                 {"Loading cached transcription model", "recogniser set-up"}, {"Transcribing", "transcribing"},
                 {"Loading speaker models", "speaker models"}, {"Loading cached speaker models", "speaker models"},
                 {"Identifying speakers (basic mode)", "basic labels"}, {"Identifying speakers (", "diarizing"},
                 {"Identifying speakers", "identifying speakers"}})
            if (status->starts_with(prefix)) {
                timeline.mark(step);
                return;
            }
    });
    QObject::connect(&state.library(), &LibraryArea::transcriptByRecordingChanged, [&state, &timeline, id] {
        // The signal covers the whole map, so a change for another recording alone must not count.
        if (state.library().transcriptByRecording().contains(id))
            timeline.mark("transcript stored");
    });
    QObject::connect(&state.library(), &LibraryArea::speakerNamesByRecordingChanged, [&timeline] { timeline.mark("speakers named"); });
    QObject::connect(&state.processing(), &ProcessingArea::renamingRecordingIDChanged,
        [&state, &timeline] { timeline.mark(state.processing().renamingRecordingID() ? "title asked" : "title shown"); });
    QObject::connect(&state.library(), &LibraryArea::allRecordingsChanged, [&state, &timeline] {
        // A title still starting with "Recording ", such as "Recording 5", does not count as
        // stored.
        if (!state.library().allRecordings().empty() && !state.library().allRecordings().front().title.starts_with("Recording "))
            timeline.mark("title stored");
    });
    QObject::connect(
        &state.processing(), &ProcessingArea::isEnhancingChanged, [&state, &timeline] { timeline.mark(state.processing().isEnhancing() ? "notes asked" : "notes ended"); });
    QObject::connect(&state.library(), &LibraryArea::notesByRecordingChanged, [&timeline] { timeline.mark("notes stored"); });
}


} // namespace vondrel::bench
