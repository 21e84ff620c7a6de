#pragma once

#include "VondrelCore/AI/ClaudeUsage.h"

#include <string>

namespace vondrel {

// Meeting notes as the model wrote them (or the guard's fixed text), with the
// token counts of the request.
struct EnhancedNotes {
    std::string markdown;
    ClaudeUsage usage;

    bool operator==(const EnhancedNotes&) const = default;
};

} // namespace vondrel
