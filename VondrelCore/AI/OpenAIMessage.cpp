/*
 * Writes a message as an object with two keys and reads it back.
 */
#include "VondrelCore/AI/OpenAIMessage.h"

namespace vondrel {

void to_json(platform::Json& json, const OpenAIMessage& message)
{
    json = platform::Json::object();
    json["role"] = message.role;
    json["content"] = message.content;
}

void from_json(const platform::Json& json, OpenAIMessage& message)
{
    // A value that is no object gets the same error as a missing role, and at() below is reached
    // only with the key present.
    if (!json.is_object() || !json.contains("role"))
        throw platform::JsonError("Missing key \"role\".");
    message.role = json.at("role").get<OpenAIMessage::Role>();
    message.content = platform::requiredValue<std::string>(json, "content");
}

} // namespace vondrel
