#include "VondrelCore/AI/ClaudeMessage.h"

#include "Platform/Values/RawValueTable.h"

namespace vondrel {

namespace {
constexpr platform::RawValueTable<ClaudeMessage::Role, 2> kClaudeRoles{"ClaudeMessage.Role", {{
                                                                                           {ClaudeMessage::Role::user, "user"},
                                                                                           {ClaudeMessage::Role::assistant, "assistant"},
                                                                                       }}};
}

std::string_view rawValue(ClaudeMessage::Role role)
{
    return kClaudeRoles.rawValue(role);
}

std::optional<ClaudeMessage::Role> claudeMessageRoleFromRawValue(std::string_view raw)
{
    return kClaudeRoles.fromRawValue(raw);
}

void to_json(platform::Json& json, const ClaudeMessage& message)
{
    json = platform::Json::object();
    json["role"] = std::string(rawValue(message.role));
    json["content"] = message.content;
}

void from_json(const platform::Json& json, ClaudeMessage& message)
{
    if (!json.is_object() || !json.contains("role"))
        throw platform::JsonError("Missing key \"role\".");
    message.role = kClaudeRoles.decode(json.at("role"));
    message.content = platform::requiredValue<std::string>(json, "content");
}

} // namespace vondrel
