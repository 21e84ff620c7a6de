#pragma once

#include "Platform/Values/Json.h"

#include <optional>
#include <string>
#include <string_view>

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

std::string_view rawValue(ClaudeMessage::Role role);
std::optional<ClaudeMessage::Role> claudeMessageRoleFromRawValue(std::string_view raw);

// {"role": …, "content": …}
void to_json(platform::Json& json, const ClaudeMessage& message);
void from_json(const platform::Json& json, ClaudeMessage& message);

} // namespace vondrel
