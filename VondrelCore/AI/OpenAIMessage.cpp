#include "VondrelCore/AI/OpenAIMessage.h"

#include "Platform/Values/RawValueTable.h"

namespace vondrel {

namespace {
constexpr platform::RawValueTable<OpenAIMessage::Role, 3> kOpenAIRoles{"OpenAIMessage.Role", {{
                                                                                           {OpenAIMessage::Role::system, "system"},
                                                                                           {OpenAIMessage::Role::user, "user"},
                                                                                           {OpenAIMessage::Role::assistant, "assistant"},
                                                                                       }}};
}

std::string_view rawValue(OpenAIMessage::Role role)
{
    return kOpenAIRoles.rawValue(role);
}

std::optional<OpenAIMessage::Role> openAIMessageRoleFromRawValue(std::string_view raw)
{
    return kOpenAIRoles.fromRawValue(raw);
}

void to_json(platform::Json& json, const OpenAIMessage& message)
{
    json = platform::Json::object();
    json["role"] = std::string(rawValue(message.role));
    json["content"] = message.content;
}

void from_json(const platform::Json& json, OpenAIMessage& message)
{
    if (!json.is_object() || !json.contains("role"))
        throw platform::JsonError("Missing key \"role\".");
    message.role = kOpenAIRoles.decode(json.at("role"));
    message.content = platform::requiredValue<std::string>(json, "content");
}

} // namespace vondrel
