#include "VondrelMac/Records/MeetingBrief.h"

#include "VondrelCore/Text/CanonicalText.h"

namespace vondrel {

bool MeetingBrief::operator==(const MeetingBrief& other) const
{
    return id == other.id && canonicallyEqual(meetingTitle, other.meetingTitle)
        && canonicallyEqual(attendees, other.attendees) && generatedAt == other.generatedAt
        && canonicallyEqual(content, other.content) && pastMeetingCount == other.pastMeetingCount
        && canonicallyEqual(pastMeetingTitles, other.pastMeetingTitles);
}

} // namespace vondrel
