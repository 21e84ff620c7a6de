#include "VondrelMac/Records/SpeakerRenameTarget.h"

#include "Platform/Text/CanonicalText.h"

namespace vondrel {

using platform::canonicallyEqual;

std::string SpeakerRenameTarget::id() const
{
    return recordingID.toString() + "-" + std::to_string(speakerLocalID);
}

bool SpeakerRenameTarget::operator==(const SpeakerRenameTarget& other) const
{
    // Binding every field stops the build when one is added and not compared.
    const auto& [otherRecordingID, otherSpeakerLocalID, otherLabel] = other;
    return recordingID == otherRecordingID && speakerLocalID == otherSpeakerLocalID
        && canonicallyEqual(currentLabel, otherLabel);
}

} // namespace vondrel
