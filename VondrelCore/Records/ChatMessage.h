#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Support/RawValues.h"

#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// One message of a chat about a meeting or about all meetings. Chats live in
// memory only and have no JSON form.
struct ChatMessage {
    enum class Role {
        user,
        assistant
    };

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

constexpr platform::RawValueTable<ChatMessage::Role, 2> rawValueTable(ChatMessage::Role)
{
    return {"ChatMessage.Role", {{
        {ChatMessage::Role::user, "user"},
        {ChatMessage::Role::assistant, "assistant"},
    }}};
}

} // namespace vondrel
