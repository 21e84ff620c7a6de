#pragma once

#include "VondrelCore/AI/OpenAIUsage.h"

#include <optional>
#include <string>

namespace vondrel {

// A successful reply of the OpenAI API.
struct OpenAIResponse {
    // The first choice's message content, or empty when there is none.
    std::string text;
    OpenAIUsage usage;
    // The first choice's finish reason as sent.
    std::optional<std::string> finishReason;

    bool operator==(const OpenAIResponse&) const = default;
};

} // namespace vondrel
