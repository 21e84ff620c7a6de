/*
 * Defines the message type and the wire names of its roles, which the JSON functions put under
 * "role".
 */
#pragma once

#include "Platform/Values/Json.h"
#include "VondrelCore/Support/RawValues.h"

#include <string>

namespace vondrel {

// One message of a conversation sent to the OpenAI API.
struct OpenAIMessage {
    enum class Role {
        system,
        user,
        assistant
    };

    Role role = Role::user;
    std::string content;

    bool operator==(const OpenAIMessage&) const = default;
};

// The unnamed parameter only selects this overload by type; its value is not read. A new Role
// needs a row here and a size above 3.
constexpr platform::RawValueTable<OpenAIMessage::Role, 3> rawValueTable(OpenAIMessage::Role)
{
    return {"OpenAIMessage.Role", {{
        {OpenAIMessage::Role::system, "system"},
        {OpenAIMessage::Role::user, "user"},
        {OpenAIMessage::Role::assistant, "assistant"},
    }}};
}

// {"role": …, "content": …}
void to_json(platform::Json& json, const OpenAIMessage& message);
void from_json(const platform::Json& json, OpenAIMessage& message);

} // namespace vondrel
