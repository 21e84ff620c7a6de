#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/RecordingSource.h"

#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// Why the notes made for a recording were not written, as the library file
// keeps it: what stopped them, by name ("localModel", "apiKey", "offline",
// "shortTranscript", "request" or "quit"), and the reason in full.
struct NotesNotWritten {
    std::string cause;
    std::string reason;

    bool operator==(const NotesNotWritten&) const = default;
};

void to_json(platform::Json& json, const NotesNotWritten& failure);
void appendJson(std::string& out, const NotesNotWritten& failure);
// Both keys are required; throws platform::JsonError.
void from_json(const platform::Json& json, NotesNotWritten& failure);
void readJson(platform::JsonReader& reader, NotesNotWritten& failure);

// One entry of the recordings library. Immutable by convention: a change
// replaces the entry with a copy that keeps its `id`.
struct RecordingDisplay {
    // The duration label of a recording still being made.
    static constexpr const char* kRecordingDurationLabel = "Recording…";

    platform::Uuid id;
    std::string title;
    RecordingSource source;
    // Start clock time as "h:mm a", fixed when the entry is made.
    std::string relativeTime;
    // "Recording…" while capturing, then the formatted duration.
    std::string durationLabel;
    std::optional<std::string> preview;
    std::vector<std::string> speakerInitials;
    platform::Date date;
    // The user typed the title: no suggestion replaces it.
    bool titledByUser = false;
    // No transcript of the file has been stored yet: set from the start of a
    // recording or an import until its transcription ends, so a recording cut
    // short by a quit is processed at the next start.
    bool awaitsTranscription = false;
    // Why the last transcription of the file failed, in words; none once one
    // succeeds.
    std::optional<std::string> transcriptionFailure;
    // The stored speakers came from the basic detection that stands in while
    // the speaker models cannot load, not from the models.
    bool speakersFromBasicDetection = false;
    // The notes made for it were not written, and why: set while they are
    // under way (what a quit leaves) and when they fail; none once notes
    // are written.
    std::optional<NotesNotWritten> notesFailure;

    bool operator==(const RecordingDisplay&) const = default;
};

// Dates follow the date encoding in force (platform::ScopedDateEncoding).
void to_json(platform::Json& json, const RecordingDisplay& recording);
// The text of writeJson(to_json), written straight into `out`.
void appendJson(std::string& out, const RecordingDisplay& recording);
// Tolerant of entries written before some fields existed: "preview",
// "speakerInitials", "date", "titledByUser", "awaitsTranscription",
// "transcriptionFailure", "speakersFromBasicDetection" and "notesFailure" may
// be missing (a missing date reads as now). The last five are written only
// when set.
// Throws platform::JsonError.
void from_json(const platform::Json& json, RecordingDisplay& recording);
// from_json's rules over a document read in one pass.
void readJson(platform::JsonReader& reader, RecordingDisplay& recording);

} // namespace vondrel
