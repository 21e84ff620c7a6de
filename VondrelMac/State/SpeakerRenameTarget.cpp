#include "VondrelMac/State/SpeakerRenameTarget.h"

#include "VondrelCore/Text/CanonicalText.h"

namespace vondrel {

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
