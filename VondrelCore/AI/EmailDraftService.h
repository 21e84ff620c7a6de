#pragma once

#include "VondrelCore/AI/ClaudeClient.h"

#include <memory>

namespace vondrel {

// Follow-up e-mail drafting over the Anthropic client. This build keeps the
// client it is made with; drafting arrives with the AI text services.
class EmailDraftService {
public:
    explicit EmailDraftService(std::shared_ptr<ClaudeClient> client)
        : client_(std::move(client))
    {
    }

    const std::shared_ptr<ClaudeClient>& client() const { return client_; }

private:
    std::shared_ptr<ClaudeClient> client_;
};

} // namespace vondrel
