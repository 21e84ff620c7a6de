/*
 * Puts made-up recordings into the library and marks them as recorded or transcribed, noting what
 * it did so that reset() can undo it. Changes to the library's entries follow one path: copy the
 * list or map, edit the copy, hand it back through the setter. Ids travel to QML as text. added_
 * names the recordings to remove, transcribing_ the single one marked by setTranscribing(), and
 * marked_ those marked by markTranscribing(). No method here calls save().
 */
#include "VondrelMac/tests/qml/RecordingsTestSupport.h"

#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/State/AppState.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

RecordingsTestSupport::RecordingsTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

RecordingDisplay RecordingsTestSupport::entry(const Uuid& id, const QString& title)
{
    // The fields are given by position, so their order must match RecordingDisplay's. The time
    // shown is fixed at 9:41 AM, while the date is the current moment, so the two need not agree.
    return {id, title.toStdString(), RecordingSource::macSystem, "9:41 AM", "0:05", std::nullopt, {},
        std::chrono::system_clock::now()};
}

fs::path RecordingsTestSupport::fileOf(const QString& id) const
{
    // Joins the id as given, without checking that it is a UUID or listed; the folder need not
    // exist yet.
    return state_.library().recordingsDirectory() / (id.toStdString() + ".wav");
}

QString RecordingsTestSupport::addRecording(const QString& title, bool withFile)
{
    auto& library = state_.library();
    const RecordingDisplay recording = entry(Uuid::random(), title);
    const QString id = QString::fromStdString(recording.id.toString());
    if (withFile) {
        const fs::path file = fileOf(id);
        fs::create_directories(file.parent_path());
        // Four bytes: enough for the file to exist, but no playable audio. The temporary stream
        // closes at the end of the statement, so the file is written before the library lists it.
        std::ofstream(file, std::ios::binary) << "RIFF";
        auto files = library.recordingURLByDisplay();
        files[recording.id] = file;
        library.setRecordingURLByDisplay(std::move(files));
    }
    auto recordings = library.allRecordings();
    recordings.insert(recordings.begin(), recording);
    library.setAllRecordings(std::move(recordings));
    // reset() removes only what is noted here, so entries made in another way stay.
    added_ << id;
    return id;
}

void RecordingsTestSupport::setDate(const QString& id, const QDateTime& date)
{
    auto recordings = state_.library().allRecordings();
    // Ids are compared as text, so one that is not listed changes nothing and does not throw.
    for (auto& recording : recordings)
        if (recording.id.toString() == id.toStdString())
            recording.date = platform::dateFromMillisecondsSince1970(double(date.toMSecsSinceEpoch()));
    state_.library().setAllRecordings(std::move(recordings));
}

void RecordingsTestSupport::setTranscriptionFailure(const QString& id, const QString& reason)
{
    auto recordings = state_.library().allRecordings();
    for (auto& recording : recordings)
        if (recording.id.toString() == id.toStdString()) {
            // Both fields are set together: a recording whose transcription failed still awaits
            // one.
            recording.awaitsTranscription = true;
            recording.transcriptionFailure = reason.toStdString();
        }
    state_.library().setAllRecordings(std::move(recordings));
}

void RecordingsTestSupport::addTranscriptTurn(const QString& id, const QString& text)
{
    auto& library = state_.library();
    auto transcripts = library.transcriptByRecording();
    // operator[] starts an empty transcript for a recording that has none.
    auto& turns = transcripts[Uuid::fromString(id.toStdString()).value()];
    // Turns are spaced one apart, all from speaker 0: the first gets 1, the third 3.
    const int index = int(turns.size());
    turns.push_back({Uuid::random(), TranscriptTurn::speakerLabelFor(0), 0, TranscriptTurn::timestampFor(index + 1),
        double(index + 1), text.toStdString(), false});
    library.setTranscriptByRecording(std::move(transcripts));
}

bool RecordingsTestSupport::isListed(const QString& id) const
{
    // Text that is no UUID counts as not listed, rather than as an error.
    const auto uuid = Uuid::fromString(id.toStdString());
    return uuid && state_.library().hasRecording(*uuid);
}

bool RecordingsTestSupport::hasFile(const QString& id) const
{
    return fs::exists(fileOf(id));
}

QString RecordingsTestSupport::audioFile(const QString& id) const
{
    const auto uuid = Uuid::fromString(id.toStdString());
    const auto& files = state_.library().recordingURLByDisplay();
    // The end iterator stands for both a malformed id and a recording without a file, so the one
    // check below covers them.
    const auto found = uuid ? files.find(*uuid) : files.end();
    return found == files.end() ? QString() : QString::fromStdString(found->second.string());
}

void RecordingsTestSupport::removeRecordingFile(const QString& id)
{
    LibraryArea& library = state_.library();
    auto files = library.recordingURLByDisplay();
    // Only the map entry goes; a file on disk stays, and hasFile() still finds it.
    files.erase(Uuid::fromString(id.toStdString()).value());
    library.setRecordingURLByDisplay(std::move(files));
}

void RecordingsTestSupport::setBeingRecorded(const QString& id)
{
    state_.recording().setLiveRecordingID(Uuid::fromString(id.toStdString()));
}

void RecordingsTestSupport::setTranscribing(const QString& id, const QString& status)
{
    // The same recording keeps its mark, with the new line.
    const QString before = std::exchange(transcribing_, id);
    // Going from A to B clears A before B is marked. On the first call the id before is empty, so
    // there is no mark to clear.
    if (const auto uuid = Uuid::fromString(before.toStdString()); uuid && before != id)
        state_.processing().markTranscribing(*uuid, std::nullopt);
    if (const auto uuid = Uuid::fromString(id.toStdString()))
        state_.processing().markTranscribing(*uuid, status.toStdString());
}

void RecordingsTestSupport::markTranscribing(const QString& id, const QVariant& status)
{
    const auto uuid = Uuid::fromString(id.toStdString());
    if (!uuid)
        return;
    if (status.isNull()) {
        marked_.removeAll(id);
        state_.processing().markTranscribing(*uuid, std::nullopt);
        return;
    }
    // Noted once however often its status changes.
    if (!marked_.contains(id))
        marked_ << id;
    state_.processing().markTranscribing(*uuid, status.toString().toStdString());
}

void RecordingsTestSupport::reset()
{
    setBeingRecorded({});
    setTranscribing({});
    // exchange empties marked_ before the loop, as markTranscribing() without a status removes
    // from that same list, which must not change while it is walked.
    for (const auto& id : std::exchange(marked_, {}))
        markTranscribing(id, {});
    LibraryArea& library = state_.library();
    for (const auto& id : std::exchange(added_, {})) {
        library.removeRecording(Uuid::fromString(id.toStdString()).value(), true);
        std::error_code ignored;
        // The file may never have been written or be gone already; the error_code form also keeps
        // a failed removal from throwing halfway through the list.
        fs::remove(fileOf(id), ignored);
    }
    library.setActiveRecordingID(std::nullopt);
}

} // namespace vondrel
