#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

// Whether chat answers from the open meeting or from all meetings; the raw
// values are the scope picker's labels.
enum class ChatScope {
    thisMeeting,
    allMeetings
};

namespace ChatScopes {
inline constexpr platform::RawValueTable<ChatScope, 2> rawValues{"ChatScope", {{
                                                                                  {ChatScope::thisMeeting, "This Meeting"},
                                                                                  {ChatScope::allMeetings, "All Meetings"},
                                                                              }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace ChatScopes

inline std::string_view rawValue(ChatScope scope) { return ChatScopes::rawValues.rawValue(scope); }
inline std::optional<ChatScope> chatScopeFromRawValue(std::string_view raw)
{
    return ChatScopes::rawValues.fromRawValue(raw);
}

} // namespace vondrel
