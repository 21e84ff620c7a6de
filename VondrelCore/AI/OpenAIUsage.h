#pragma once

#include "Platform/Values/Json.h"

#include <cstdint>

namespace vondrel {

// The token counts the OpenAI API reports for one request.
struct OpenAIUsage {
    int64_t promptTokens = 0;
    int64_t completionTokens = 0;
    int64_t totalTokens = 0;

    bool operator==(const OpenAIUsage&) const = default;
};

// Snake-case keys, all three required when read.
void to_json(platform::Json& json, const OpenAIUsage& usage);
void from_json(const platform::Json& json, OpenAIUsage& usage);

} // namespace vondrel
