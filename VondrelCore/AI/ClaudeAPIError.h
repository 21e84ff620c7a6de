#pragma once

#include "VondrelCore/AI/CloudAPIError.h"

namespace vondrel {

struct ClaudeAPITexts {
    static constexpr const char* invalidResponse = "Invalid response from Claude API";
    static constexpr const char* missingAPIKey = "ANTHROPIC_API_KEY not set";
};

// The Anthropic client's errors.
using ClaudeAPIError = CloudAPIError<ClaudeAPITexts>;

} // namespace vondrel
