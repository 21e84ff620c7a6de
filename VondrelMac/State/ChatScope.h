#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vondrel {

// Whether chat answers from the open meeting or from all meetings; the raw
// values are the scope picker's labels.
enum class ChatScope { thisMeeting, allMeetings };

namespace ChatScopes {
inline constexpr std::array allCases = {ChatScope::thisMeeting, ChatScope::allMeetings};
}

std::string_view rawValue(ChatScope scope);
std::optional<ChatScope> chatScopeFromRawValue(std::string_view raw);

} // namespace vondrel
