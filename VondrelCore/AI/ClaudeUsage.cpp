#include "VondrelCore/AI/ClaudeUsage.h"

#include "VondrelCore/Records/JsonNumbers.h"

namespace vondrel {

void to_json(platform::Json& json, const ClaudeUsage& usage)
{
    json = platform::Json::object();
    json["input_tokens"] = usage.inputTokens;
    json["output_tokens"] = usage.outputTokens;
    platform::setOptional(json, "cache_creation_input_tokens", usage.cacheCreationInputTokens);
    platform::setOptional(json, "cache_read_input_tokens", usage.cacheReadInputTokens);
}

void from_json(const platform::Json& json, ClaudeUsage& usage)
{
    usage.inputTokens = requiredInteger(json, "input_tokens");
    usage.outputTokens = requiredInteger(json, "output_tokens");
    auto optionalCount = [&](const char* key) -> std::optional<int64_t> {
        if (!json.contains(key) || json.at(key).is_null())
            return std::nullopt;
        return requiredInteger(json, key);
    };
    usage.cacheCreationInputTokens = optionalCount("cache_creation_input_tokens");
    usage.cacheReadInputTokens = optionalCount("cache_read_input_tokens");
}

} // namespace vondrel
