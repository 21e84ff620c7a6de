#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "VondrelMac/Playback/PlaybackArea.h"

#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"

#include <algorithm>

namespace vondrel {

namespace fs = std::filesystem;
using appstate::logger;
using platform::Uuid;

namespace {

template <typename Map>
Map without(Map map, const Uuid& id)
{
    map.erase(id);
    return map;
}

} // namespace

// Removes the recording everywhere: playback when it is the active one,
// its audio file (only inside the recordings folder), entry and maps
// (a folder assignment stays), then saves; its index entries go in
// background work.
void AppState::deleteRecording(const Uuid& id)
{
    if (library_->activeRecordingID() == id)
        playback_->release();
    deleteRecordingFile(id);
    removeRecordingEverywhere(id, true);
    if (environment_->retrievalIndexing)
        removeRecordingFromRAGIndex(id);
    if (library_->activeRecordingID() == id)
        library_->setActiveRecordingID(std::nullopt);
    library_->save();
}

void AppState::deleteRecording(const QString& id)
{
    if (const auto uuid = Uuid::fromString(id.toStdString()))
        deleteRecording(*uuid);
}

void AppState::deleteRecordingFile(const Uuid& id)
{
    auto it = library_->recordingURLByDisplay().find(id);
    if (it == library_->recordingURLByDisplay().end())
        return;
    // The library file names the audio; only a file of the recordings folder
    // is ever deleted on its word.
    if (!LibraryFile::liesInside(it->second, library_->recordingsDirectory())) {
        logger().error("Vondrel: kept ", it->second.string(), ", which lies outside the recordings folder");
        return;
    }
    std::error_code ignored;
    fs::remove(it->second, ignored);
}

void AppState::removeRecordingEverywhere(const Uuid& id, bool alsoChatAndConfidence)
{
    auto recordings = library_->allRecordings();
    std::erase_if(recordings, [&](const RecordingDisplay& recording) { return recording.id == id; });
    library_->setAllRecordings(std::move(recordings));
    library_->setRecordingURLByDisplay(without(library_->recordingURLByDisplay(), id));
    library_->setNotesByRecording(without(library_->notesByRecording(), id));
    library_->setTranscriptByRecording(without(library_->transcriptByRecording(), id));
    if (alsoChatAndConfidence)
        setChatByRecording(without(chatByRecording(), id));
    library_->setSpeakerNamesByRecording(without(library_->speakerNamesByRecording(), id));
    if (alsoChatAndConfidence)
        library_->setSpeakerConfidenceByRecording(without(library_->speakerConfidenceByRecording(), id));
    recording_->setRecordingEvent(id, std::nullopt);
}

} // namespace vondrel
