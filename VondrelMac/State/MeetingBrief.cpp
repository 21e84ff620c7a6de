/*
 * Two briefs are equal only if id, generation time and meeting count match by ==, and the title,
 * attendees, content and past titles match through canonicallyEqual.
 */
#include "VondrelMac/State/MeetingBrief.h"

#include "Platform/Text/CanonicalText.h"

namespace vondrel {

using platform::canonicallyEqual;

bool MeetingBrief::operator==(const MeetingBrief& other) const
{
    return id == other.id && canonicallyEqual(meetingTitle, other.meetingTitle)
        && canonicallyEqual(attendees, other.attendees) && generatedAt == other.generatedAt
        && canonicallyEqual(content, other.content) && pastMeetingCount == other.pastMeetingCount
        && canonicallyEqual(pastMeetingTitles, other.pastMeetingTitles);
}

} // namespace vondrel
