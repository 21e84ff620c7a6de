#pragma once

#include "VondrelCore/AI/ClaudeClient.h"

#include <memory>

namespace vondrel {

// Notes enhancement over the Anthropic client. This build keeps the client
// and model it is made with; the enhancement itself arrives with the AI text
// services.
class EnhanceService {
public:
    EnhanceService(std::shared_ptr<ClaudeClient> client, ClaudeModel model)
        : client_(std::move(client))
        , model_(model)
    {
    }

    const std::shared_ptr<ClaudeClient>& client() const { return client_; }
    ClaudeModel model() const { return model_; }

private:
    std::shared_ptr<ClaudeClient> client_;
    ClaudeModel model_;
};

} // namespace vondrel
