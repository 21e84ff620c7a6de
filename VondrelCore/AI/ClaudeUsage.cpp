#include "VondrelCore/AI/ClaudeUsage.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kClaudeUsageFields{
    jsonField("input_tokens", &ClaudeUsage::inputTokens),
    jsonField("output_tokens", &ClaudeUsage::outputTokens),
    jsonField("cache_creation_input_tokens", &ClaudeUsage::cacheCreationInputTokens),
    jsonField("cache_read_input_tokens", &ClaudeUsage::cacheReadInputTokens),
};

} // namespace

void to_json(platform::Json& json, const ClaudeUsage& usage)
{
    kClaudeUsageFields.encode(json, usage);
}

void from_json(const platform::Json& json, ClaudeUsage& usage)
{
    kClaudeUsageFields.decode(json, usage);
}

} // namespace vondrel
