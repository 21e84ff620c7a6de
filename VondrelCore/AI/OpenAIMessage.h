#pragma once

#include "Platform/Values/Json.h"

#include <optional>
#include <string>
#include <string_view>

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

std::string_view rawValue(OpenAIMessage::Role role);
std::optional<OpenAIMessage::Role> openAIMessageRoleFromRawValue(std::string_view raw);

// {"role": …, "content": …}
void to_json(platform::Json& json, const OpenAIMessage& message);
void from_json(const platform::Json& json, OpenAIMessage& message);

} // namespace vondrel
