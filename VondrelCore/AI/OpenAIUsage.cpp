#include "VondrelCore/AI/OpenAIUsage.h"

#include "VondrelCore/Records/JsonNumbers.h"

namespace vondrel {

void to_json(platform::Json& json, const OpenAIUsage& usage)
{
    json = platform::Json::object();
    json["prompt_tokens"] = usage.promptTokens;
    json["completion_tokens"] = usage.completionTokens;
    json["total_tokens"] = usage.totalTokens;
}

void from_json(const platform::Json& json, OpenAIUsage& usage)
{
    usage.promptTokens = requiredInteger(json, "prompt_tokens");
    usage.completionTokens = requiredInteger(json, "completion_tokens");
    usage.totalTokens = requiredInteger(json, "total_tokens");
}

} // namespace vondrel
