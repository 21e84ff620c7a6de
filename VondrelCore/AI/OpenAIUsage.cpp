/*
 * Reads and writes the token counts through one field table, so both directions share the same
 * keys.
 */
#include "VondrelCore/AI/OpenAIUsage.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

// A count added to OpenAIUsage reaches the JSON only once it has a row here.
constexpr platform::JsonFields kOpenAIUsageFields{
    jsonField("prompt_tokens", &OpenAIUsage::promptTokens),
    jsonField("completion_tokens", &OpenAIUsage::completionTokens),
    jsonField("total_tokens", &OpenAIUsage::totalTokens),
};

} // namespace

void to_json(platform::Json& json, const OpenAIUsage& usage)
{
    kOpenAIUsageFields.encode(json, usage);
}

void from_json(const platform::Json& json, OpenAIUsage& usage)
{
    kOpenAIUsageFields.decode(json, usage);
}

} // namespace vondrel
