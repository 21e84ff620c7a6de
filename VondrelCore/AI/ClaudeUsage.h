#pragma once

#include "Platform/Values/Json.h"

#include <cstdint>
#include <optional>

namespace vondrel {

// The token counts the Anthropic API reports for one request. All zero, with
// both cache counts absent, where no request was made or none was reported.
struct ClaudeUsage {
    int64_t inputTokens = 0;
    int64_t outputTokens = 0;
    std::optional<int64_t> cacheCreationInputTokens;
    std::optional<int64_t> cacheReadInputTokens;

    bool operator==(const ClaudeUsage&) const = default;
};

// Snake-case keys; the cache counts are written only when present.
void to_json(platform::Json& json, const ClaudeUsage& usage);
void from_json(const platform::Json& json, ClaudeUsage& usage);

} // namespace vondrel
