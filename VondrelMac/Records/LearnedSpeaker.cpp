#include "VondrelMac/Records/LearnedSpeaker.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Values/JsonFields.h"

namespace vondrel {

using platform::canonicallyEqual;

namespace {

using platform::jsonField;

constexpr platform::JsonFields kLearnedSpeakerFields{
    jsonField("name", &LearnedSpeaker::name),
    jsonField("recordingCount", &LearnedSpeaker::recordingCount),
    jsonField("lastSeen", &LearnedSpeaker::lastSeen),
};

} // namespace

bool LearnedSpeaker::operator==(const LearnedSpeaker& other) const
{
    // Binding every field stops the build when one is added and not compared.
    const auto& [otherName, otherRecordingCount, otherLastSeen] = other;
    return canonicallyEqual(name, otherName) && recordingCount == otherRecordingCount && lastSeen == otherLastSeen;
}

void to_json(platform::Json& json, const LearnedSpeaker& speaker) { kLearnedSpeakerFields.encode(json, speaker); }

void from_json(const platform::Json& json, LearnedSpeaker& speaker) { kLearnedSpeakerFields.decode(json, speaker); }

} // namespace vondrel
