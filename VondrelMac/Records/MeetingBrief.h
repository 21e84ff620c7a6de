#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vondrel {

// The pre-meeting brief of an upcoming meeting.
struct MeetingBrief {
    platform::Uuid id;
    std::string meetingTitle;
    std::vector<std::string> attendees;
    platform::Date generatedAt;
    std::string content;
    int64_t pastMeetingCount = 0;
    std::vector<std::string> pastMeetingTitles;
    // The provider could not be had or did not answer: `content` says why,
    // and the past meetings are those it would have been made from.
    bool failed = false;

    // Every field, text by canonical equivalence: hence not defaulted.
    bool operator==(const MeetingBrief& other) const;
};

} // namespace vondrel
