#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/RecordingSource.h"

#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// One entry of the recordings library. Immutable by convention: a change
// replaces the entry with a copy that keeps its `id`.
struct RecordingDisplay {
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

    bool operator==(const RecordingDisplay&) const = default;
};

// Dates follow the date encoding in force (platform::ScopedDateEncoding).
void to_json(platform::Json& json, const RecordingDisplay& recording);
// The text of writeJson(to_json), written straight into `out`.
void appendJson(std::string& out, const RecordingDisplay& recording);
// Tolerant of entries written before some fields existed: "preview",
// "speakerInitials", "date" and "titledByUser" may be missing (a missing date
// reads as now). "titledByUser" is written only when set.
// Throws platform::JsonError.
void from_json(const platform::Json& json, RecordingDisplay& recording);
// from_json's rules over a document read in one pass.
void readJson(platform::JsonReader& reader, RecordingDisplay& recording);

} // namespace vondrel
