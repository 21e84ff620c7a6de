#pragma once

#include "VondrelCore/AI/ClaudeUsage.h"

#include <string>

namespace vondrel {

// An answer about meetings, as the model gave it, with the request's token
// counts.
struct ChatResponse {
    std::string text;
    ClaudeUsage usage;

    bool operator==(const ChatResponse&) const = default;
};

} // namespace vondrel
