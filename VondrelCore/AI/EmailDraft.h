#pragma once

#include "VondrelCore/AI/ClaudeUsage.h"

#include <string>

namespace vondrel {

// A drafted follow-up e-mail.
struct EmailDraft {
    // Without a "Subject:" label.
    std::string subject;
    std::string body;
    // All zero when drafted through a provider.
    ClaudeUsage usage;

    bool operator==(const EmailDraft&) const = default;
};

} // namespace vondrel
