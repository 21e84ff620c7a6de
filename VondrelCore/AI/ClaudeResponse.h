#pragma once

#include "VondrelCore/AI/ClaudeUsage.h"

#include <optional>
#include <string>

namespace vondrel {

// A successful reply of the Anthropic API.
struct ClaudeResponse {
    // The first text block, or empty when there is none.
    std::string text;
    ClaudeUsage usage;
    // The API's stop reason as sent.
    std::optional<std::string> stopReason;

    bool operator==(const ClaudeResponse&) const = default;
};

} // namespace vondrel
