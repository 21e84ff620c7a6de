#include "VondrelMac/Records/LearnedSpeaker.h"

#include "VondrelCore/Text/CanonicalText.h"
#include "VondrelCore/Records/JsonNumbers.h"

namespace vondrel {

bool LearnedSpeaker::operator==(const LearnedSpeaker& other) const
{
    return canonicallyEqual(name, other.name) && recordingCount == other.recordingCount && lastSeen == other.lastSeen;
}

void to_json(platform::Json& json, const LearnedSpeaker& speaker)
{
    json = platform::Json::object();
    json["name"] = speaker.name;
    json["recordingCount"] = speaker.recordingCount;
    json["lastSeen"] = speaker.lastSeen;
}

void from_json(const platform::Json& json, LearnedSpeaker& speaker)
{
    speaker.name = platform::requiredValue<std::string>(json, "name");
    speaker.recordingCount = requiredInteger(json, "recordingCount");
    speaker.lastSeen = platform::requiredValue<platform::Date>(json, "lastSeen");
}

} // namespace vondrel
