#include "VondrelCore/Backup/SnapshotRecording.h"

#include "Platform/Values/JsonFields.h"
#include "VondrelCore/Backup/FileURL.h"

namespace vondrel {

namespace {

using platform::jsonField;

platform::Json encodeFileURL(const std::filesystem::path& path) { return fileURLString(path); }

std::filesystem::path decodeFileURL(const platform::Json& json)
{
    const auto url = json.get<std::string>();
    auto path = pathFromFileURLString(url);
    if (!path)
        throw platform::JsonError("Invalid URL string: " + url);
    return *path;
}

constexpr platform::JsonFields kSnapshotRecordingFields{
    jsonField("id", &SnapshotRecording::id),
    jsonField("title", &SnapshotRecording::title),
    jsonField("startedAt", &SnapshotRecording::startedAt),
    jsonField("duration", &SnapshotRecording::duration),
    jsonField("audioFileURL", &SnapshotRecording::audioFileURL).codedWith(encodeFileURL, decodeFileURL),
    jsonField("source", &SnapshotRecording::source),
    jsonField("status", &SnapshotRecording::status),
    jsonField("rawNotes", &SnapshotRecording::rawNotes),
    jsonField("enhancedNotes", &SnapshotRecording::enhancedNotes),
    jsonField("transcriptSegments", &SnapshotRecording::transcriptSegments),
};

} // namespace

void to_json(platform::Json& json, const SnapshotRecording& record) { kSnapshotRecordingFields.encode(json, record); }

void from_json(const platform::Json& json, SnapshotRecording& record) { kSnapshotRecordingFields.decode(json, record); }

} // namespace vondrel
