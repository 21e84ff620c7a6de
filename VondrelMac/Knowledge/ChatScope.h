#pragma once

#include "VondrelCore/Support/RawValues.h"

namespace vondrel {

// Whether chat answers from the open meeting or from all meetings; the raw
// values are the scope picker's labels.
enum class ChatScope {
    thisMeeting,
    allMeetings
};

constexpr platform::RawValueTable<ChatScope, 2> rawValueTable(ChatScope)
{
    return {"ChatScope", {{
        {ChatScope::thisMeeting, "This Meeting"},
        {ChatScope::allMeetings, "All Meetings"},
    }}};
}

} // namespace vondrel
