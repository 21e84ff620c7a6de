#include "VondrelMac/Library/LibraryArea.h"

#include "Platform/Log/Logger.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Library/LibraryFile.h"

#include <QString>

#include <algorithm>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

namespace {

template <typename Map>
Map without(Map map, const Uuid& id)
{
    map.erase(id);
    return map;
}

} // namespace

// Removes the recording everywhere: what holds it lets go first, then its
// audio file (only inside the recordings folder), entry and maps; what
// indexes or processes it hears of it, and the library saves (which drops
// its folder assignment too).
bool LibraryArea::deleteRecording(const Uuid& id)
{
    // Its file would go from under the writer or the transcriber.
    if (!canDeleteRecording(id)) {
        const auto& recordings = allRecordings();
        const auto entry = std::ranges::find(recordings, id, &RecordingDisplay::id);
        const std::string title = entry == recordings.end() ? std::string("The recording") : "\u201C" + entry->title + "\u201D";
        services_.alert(title + " is still being recorded or transcribed. Delete it once it is finished.");
        return false;
    }
    emit recordingDeleting(id);
    deleteRecordingFile(id);
    removeRecording(id, true);
    emit recordingDeleted(id);
    if (activeRecordingID_ == id)
        setActiveRecordingID(std::nullopt);
    save();
    return true;
}

bool LibraryArea::deleteRecording(const QString& id)
{
    const auto uuid = Uuid::fromString(id.toStdString());
    return uuid && deleteRecording(*uuid);
}

bool LibraryArea::canDeleteRecording(const Uuid& id) const
{
    return !neighbours_.isRecordingInUse || !neighbours_.isRecordingInUse(id);
}

bool LibraryArea::canDeleteRecording(const QString& id) const
{
    const auto uuid = Uuid::fromString(id.toStdString());
    return !uuid || canDeleteRecording(*uuid);
}

void LibraryArea::deleteRecordingFile(const Uuid& id)
{
    auto it = recordingURLByDisplay().find(id);
    if (it == recordingURLByDisplay().end())
        return;
    // The library file names the audio; only a file of the recordings folder
    // is ever deleted on its word.
    if (!LibraryFile::liesInside(it->second, recordingsDirectory())) {
        areas::logger().error("Vondrel: kept ", it->second.string(), ", which lies outside the recordings folder");
        return;
    }
    std::error_code ignored;
    fs::remove(it->second, ignored);
}

void LibraryArea::removeRecording(const Uuid& id, bool alsoChatAndConfidence)
{
    auto recordings = allRecordings();
    std::erase_if(recordings, [&](const RecordingDisplay& recording) { return recording.id == id; });
    setAllRecordings(std::move(recordings));
    setRecordingURLByDisplay(without(recordingURLByDisplay(), id));
    setNotesByRecording(without(notesByRecording(), id));
    setTranscriptByRecording(without(transcriptByRecording(), id));
    setSpeakerNamesByRecording(without(speakerNamesByRecording(), id));
    setSpeakerVoicesByRecording(without(speakerVoicesByRecording(), id));
    if (alsoChatAndConfidence)
        setSpeakerConfidenceByRecording(without(speakerConfidenceByRecording(), id));
    emit recordingRemoved(id, alsoChatAndConfidence);
}

} // namespace vondrel
