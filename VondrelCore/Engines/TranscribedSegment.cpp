#include "VondrelCore/Engines/TranscribedSegment.h"

namespace vondrel {

void to_json(platform::Json& json, const TranscribedSegment& segment)
{
    json = platform::Json::object();
    json["startSec"] = segment.startSec;
    json["endSec"] = segment.endSec;
    json["text"] = segment.text;
    json["confidence"] = segment.confidence;
}

void from_json(const platform::Json& json, TranscribedSegment& segment)
{
    segment.startSec = platform::requiredValue<double>(json, "startSec");
    segment.endSec = platform::requiredValue<double>(json, "endSec");
    segment.text = platform::requiredValue<std::string>(json, "text");
    segment.confidence = platform::requiredValue<double>(json, "confidence");
}

} // namespace vondrel
