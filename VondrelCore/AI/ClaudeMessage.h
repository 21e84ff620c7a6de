#pragma once

#include "Platform/Values/Json.h"
#include "VondrelCore/Support/RawValues.h"

#include <string>

namespace vondrel {

// One message of a conversation sent to the Anthropic API.
struct ClaudeMessage {
    enum class Role {
        user,
        assistant
    };

    Role role = Role::user;
    std::string content;

    bool operator==(const ClaudeMessage&) const = default;
};

constexpr platform::RawValueTable<ClaudeMessage::Role, 2> rawValueTable(ClaudeMessage::Role)
{
    return {"ClaudeMessage.Role", {{
        {ClaudeMessage::Role::user, "user"},
        {ClaudeMessage::Role::assistant, "assistant"},
    }}};
}

// {"role": …, "content": …}
void to_json(platform::Json& json, const ClaudeMessage& message);
void from_json(const platform::Json& json, ClaudeMessage& message);

} // namespace vondrel
