#include "VondrelMac/Records/MeetingBrief.h"

#include "Platform/Text/CanonicalText.h"

namespace vondrel {

using platform::canonicallyEqual;

bool MeetingBrief::operator==(const MeetingBrief& other) const
{
    // Binding every field stops the build when one is added and not compared.
    const auto& [otherID, otherTitle, otherAttendees, otherGeneratedAt, otherContent, otherPastCount, otherPastTitles,
        otherFailed] = other;
    return id == otherID && canonicallyEqual(meetingTitle, otherTitle) && canonicallyEqual(attendees, otherAttendees)
        && generatedAt == otherGeneratedAt && canonicallyEqual(content, otherContent)
        && pastMeetingCount == otherPastCount && canonicallyEqual(pastMeetingTitles, otherPastTitles)
        && failed == otherFailed;
}

} // namespace vondrel
