#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Backup/SnapshotTranscriptSegment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// One recording with its notes and transcript folded in.
struct SnapshotRecording {
    platform::Uuid id;
    std::string title;
    platform::Date startedAt;
    double duration; // seconds
    std::optional<std::filesystem::path> audioFileURL;
    std::string source;                  // raw value of RecordingSource
    std::string status;                  // raw value of RecordingStatus
    std::optional<std::string> rawNotes; // none without a note
    std::optional<std::string> enhancedNotes;
    std::vector<SnapshotTranscriptSegment> transcriptSegments; // empty without a transcript

    bool operator==(const SnapshotRecording&) const = default;
};

// The URL is written as a file URL; dates follow the date encoding in force.
void to_json(platform::Json& json, const SnapshotRecording& record);
// Throws platform::JsonError, also for a URL that names no local file.
void from_json(const platform::Json& json, SnapshotRecording& record);

} // namespace vondrel
