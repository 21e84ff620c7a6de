#include "VondrelMac/State/SpeakerRenameTarget.h"

#include "Platform/Text/CanonicalText.h"

namespace vondrel {

using platform::canonicallyEqual;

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
