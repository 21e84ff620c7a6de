#include "VondrelCore/Backup/SnapshotRecording.h"

#include "VondrelCore/Backup/FileURL.h"
#include "VondrelCore/Records/JsonNumbers.h"

namespace vondrel {

void to_json(platform::Json& json, const SnapshotRecording& record)
{
    json = platform::Json::object();
    json["id"] = record.id;
    json["title"] = record.title;
    json["startedAt"] = record.startedAt;
    json["duration"] = record.duration;
    if (record.audioFileURL)
        json["audioFileURL"] = fileURLString(*record.audioFileURL);
    json["source"] = record.source;
    json["status"] = record.status;
    platform::setOptional(json, "rawNotes", record.rawNotes);
    platform::setOptional(json, "enhancedNotes", record.enhancedNotes);
    json["transcriptSegments"] = record.transcriptSegments;
}

void from_json(const platform::Json& json, SnapshotRecording& record)
{
    using platform::optionalValue;
    using platform::requiredValue;
    record.id = requiredValue<platform::Uuid>(json, "id");
    record.title = requiredValue<std::string>(json, "title");
    record.startedAt = requiredValue<platform::Date>(json, "startedAt");
    record.duration = requiredNumber(json, "duration");
    record.audioFileURL.reset();
    if (auto url = optionalValue<std::string>(json, "audioFileURL")) {
        record.audioFileURL = pathFromFileURLString(*url);
        if (!record.audioFileURL)
            throw platform::JsonError("Invalid URL string for key \"audioFileURL\": " + *url);
    }
    record.source = requiredValue<std::string>(json, "source");
    record.status = requiredValue<std::string>(json, "status");
    record.rawNotes = optionalValue<std::string>(json, "rawNotes");
    record.enhancedNotes = optionalValue<std::string>(json, "enhancedNotes");
    record.transcriptSegments = requiredValue<std::vector<SnapshotTranscriptSegment>>(json, "transcriptSegments");
}

} // namespace vondrel
