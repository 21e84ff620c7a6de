/*
 * Codes library entries and their notes failures as JSON. Each type has one field table, and its
 * four functions hand over to that table, so a rule set there holds for the tree and the direct
 * text forms alike. A new field needs an entry here, and a fallback if older entries lack it.
 */
#include "VondrelCore/Records/RecordingDisplay.h"

#include "Platform/Values/JsonFields.h"

#include <chrono>

namespace vondrel {

namespace {

using platform::jsonField;

// Neither field has a fallback, so a failure missing its cause or reason does not decode.
constexpr platform::JsonFields kNotesNotWrittenFields{
    jsonField("cause", &NotesNotWritten::cause),
    jsonField("reason", &NotesNotWritten::reason),
};

// Fields without `whenAbsent` must be present unless their type is optional. The flags pair
// `omittedWhenEmpty` with a false fallback: an unset `titledByUser` writes no key and reads back
// as false. Dropping the fallback alone would make such entries unreadable. The date's fallback is
// a function, so the clock is read during decoding, and a dateless entry read twice can get two
// different dates.
constexpr platform::JsonFields kRecordingDisplayFields{
    jsonField("id", &RecordingDisplay::id),
    jsonField("title", &RecordingDisplay::title),
    jsonField("source", &RecordingDisplay::source),
    jsonField("relativeTime", &RecordingDisplay::relativeTime),
    jsonField("durationLabel", &RecordingDisplay::durationLabel),
    jsonField("preview", &RecordingDisplay::preview),
    jsonField("speakerInitials", &RecordingDisplay::speakerInitials)
        .whenAbsent([] { return std::vector<std::string>{}; }),
    jsonField("date", &RecordingDisplay::date).whenAbsent([] { return std::chrono::system_clock::now(); }),
    jsonField("titledByUser", &RecordingDisplay::titledByUser).omittedWhenEmpty().whenAbsent([] { return false; }),
    jsonField("awaitsTranscription", &RecordingDisplay::awaitsTranscription).omittedWhenEmpty().whenAbsent([] { return false; }),
    jsonField("transcriptionFailure", &RecordingDisplay::transcriptionFailure),
    jsonField("speakersFromBasicDetection", &RecordingDisplay::speakersFromBasicDetection)
        .omittedWhenEmpty()
        .whenAbsent([] { return false; }),
    jsonField("notesFailure", &RecordingDisplay::notesFailure),
};

} // namespace

void to_json(platform::Json& json, const NotesNotWritten& failure) { kNotesNotWrittenFields.encode(json, failure); }

void appendJson(std::string& out, const NotesNotWritten& failure) { kNotesNotWrittenFields.append(out, failure); }

void from_json(const platform::Json& json, NotesNotWritten& failure) { kNotesNotWrittenFields.decode(json, failure); }

void readJson(platform::JsonReader& reader, NotesNotWritten& failure) { kNotesNotWrittenFields.read(reader, failure); }

void to_json(platform::Json& json, const RecordingDisplay& recording) { kRecordingDisplayFields.encode(json, recording); }

void appendJson(std::string& out, const RecordingDisplay& recording) { kRecordingDisplayFields.append(out, recording); }

void from_json(const platform::Json& json, RecordingDisplay& recording) { kRecordingDisplayFields.decode(json, recording); }

void readJson(platform::JsonReader& reader, RecordingDisplay& recording) { kRecordingDisplayFields.read(reader, recording); }

} // namespace vondrel
