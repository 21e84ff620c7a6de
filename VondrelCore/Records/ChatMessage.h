#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/RawValueTable.h"
#include "Platform/Values/Uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// One message of a chat about a meeting or about all meetings. Chats live in
// memory only and have no JSON form.
struct ChatMessage {
    enum class Role {
        user,
        assistant
    };
    static constexpr platform::RawValueTable<Role, 2> roleRawValues{"ChatMessage.Role", {{
                                                                                            {Role::user, "user"},
                                                                                            {Role::assistant, "assistant"},
                                                                                        }}};

    // One meeting an answer drew on.
    struct Citation {
        platform::Uuid recordingID;
        std::string title;
        platform::Date date;
        // "src-" + the source's number, as the answer cites it.
        std::string tag;

        bool operator==(const Citation&) const = default;
    };

    platform::Uuid id;
    Role role;
    std::string text;
    // Absent for the user's messages and for answers without sources; an
    // absent list differs from an empty one.
    std::optional<std::vector<Citation>> citations;

    bool operator==(const ChatMessage&) const = default;
};

inline std::string_view rawValue(ChatMessage::Role role) { return ChatMessage::roleRawValues.rawValue(role); }
inline std::optional<ChatMessage::Role> chatMessageRoleFromRawValue(std::string_view raw)
{
    return ChatMessage::roleRawValues.fromRawValue(raw);
}

} // namespace vondrel
