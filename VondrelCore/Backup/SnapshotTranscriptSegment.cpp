#include "VondrelCore/Backup/SnapshotTranscriptSegment.h"

#include "VondrelCore/Records/JsonNumbers.h"

namespace vondrel {

void to_json(platform::Json& json, const SnapshotTranscriptSegment& record)
{
    json = platform::Json::object();
    json["id"] = record.id;
    json["startSec"] = record.startSec;
    json["endSec"] = record.endSec;
    json["text"] = record.text;
    json["confidence"] = record.confidence;
    json["speakerLocalID"] = record.speakerLocalID;
}

void from_json(const platform::Json& json, SnapshotTranscriptSegment& record)
{
    record.id = platform::requiredValue<platform::Uuid>(json, "id");
    record.startSec = requiredNumber(json, "startSec");
    record.endSec = requiredNumber(json, "endSec");
    record.text = platform::requiredValue<std::string>(json, "text");
    record.confidence = requiredNumber(json, "confidence");
    record.speakerLocalID = requiredInteger(json, "speakerLocalID");
}

} // namespace vondrel
