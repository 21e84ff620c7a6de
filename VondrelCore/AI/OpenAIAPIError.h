/*
 * Gives CloudAPIError its OpenAI texts, which also makes the alias a type of its own to catch.
 */
#pragma once

#include "VondrelCore/AI/CloudAPIError.h"

namespace vondrel {

struct OpenAIAPITexts {
    static constexpr const char* invalidResponse = "Invalid response from OpenAI API";
    static constexpr const char* missingAPIKey = "OpenAI API key not set";
};

// The OpenAI client's errors.
using OpenAIAPIError = CloudAPIError<OpenAIAPITexts>;

} // namespace vondrel
