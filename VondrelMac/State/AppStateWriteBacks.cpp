/*
 * Reads the selected recording and its transcript out of the state, and writes finished notes and
 * titles back. The write-backs copy the whole collection, change the copy and pass it to the
 * setter, so the held collection is never edited in place.
 */
#include "VondrelMac/State/AppState.h"

#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"

#include <algorithm>

namespace vondrel {

using platform::Uuid;

// ---- The selected recording, the prompt transcript and the write-backs ---------------------

std::optional<RecordingDisplay> AppState::activeRecording() const
{
    // An id whose recording is no longer in the list gives the same empty answer as no selection.
    if (!activeRecordingID_)
        return std::nullopt;
    const auto& recordings = allRecordings();
    const auto it = std::find_if(
        recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == *activeRecordingID_; });
    return it == recordings.end() ? std::nullopt : std::optional(*it);
}

std::vector<TranscriptTurn> AppState::transcriptWithSpeakerNames(const Uuid& recordingID) const
{
    const auto turns = transcriptByRecording().find(recordingID);
    if (turns == transcriptByRecording().end())
        return {};
    // Works on a copy: names replace the labels only in the returned turns, and the stored
    // transcript keeps its own. A speaker without a given name keeps the label of the turn.
    auto named = turns->second;
    const auto names = speakerNamesByRecording().find(recordingID);
    if (names == speakerNamesByRecording().end())
        return named;
    for (auto& turn : named)
        if (const auto name = names->second.find(turn.speakerLocalID); name != names->second.end())
            turn.speakerLabel = name->second;
    return named;
}

std::string AppState::transcriptForPrompt(const Uuid& recordingID) const
{
    std::string text;
    for (const auto& turn : transcriptWithSpeakerNames(recordingID)) {
        if (!text.empty())
            text += '\n';
        // One line per turn: timestamp "00:12", label "Host" and text "Hello" give "[00:12 Host]
        // Hello". The line feed goes before each turn but the first, so the text does not end in
        // one.
        text += "[" + turn.timestamp + " " + turn.speakerLabel + "] " + turn.text;
    }
    return text;
}

void AppState::applyEnhancedNotes(const std::string& notes, const Uuid& recordingID)
{
    auto all = notesByRecording();
    const auto it = all.find(recordingID);
    // The entry below is replaced whole, so the typed text has to be read out first or it would be
    // lost.
    std::string typed = it == all.end() ? std::string() : it->second.typed;
    all[recordingID] = NotesContent{std::move(typed), notes, notes};
    setNotesByRecording(std::move(all));
    save();
}

void AppState::applyTitle(size_t position, const RecordingDisplay& recording, const std::string& title)
{
    auto recordings = allRecordings();
    // The list may have changed since the caller read it: a recording
    // inserted at the front moves ours, a deletion removes it.
    auto at = position < recordings.size() && recordings[position].id == recording.id
        ? recordings.begin() + static_cast<std::ptrdiff_t>(position)
        : std::find_if(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == recording.id; });
    if (at == recordings.end())
        return;
    // The iterator points into the local copy, so the title is written before the copy is moved
    // away.
    at->title = title;
    setAllRecordings(std::move(recordings));
}

} // namespace vondrel
