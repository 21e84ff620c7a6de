#include "VondrelMac/Records/SpeakerRenameTarget.h"

#include "VondrelCore/Text/CanonicalText.h"

namespace vondrel {

std::string SpeakerRenameTarget::id() const
{
    return recordingID.toString() + "-" + std::to_string(speakerLocalID);
}

bool SpeakerRenameTarget::operator==(const SpeakerRenameTarget& other) const
{
    return recordingID == other.recordingID && speakerLocalID == other.speakerLocalID
        && canonicallyEqual(currentLabel, other.currentLabel);
}

} // namespace vondrel
