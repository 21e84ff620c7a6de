#pragma once

#include "VondrelCore/AI/ClaudeClient.h"

#include <memory>
#include <string>

namespace vondrel {

// Asks the Anthropic API (haiku, 50 tokens, prompt caching) for a short
// meeting title. Holds no mutable state; errors of the client pass through.
class TitleSuggester {
public:
    explicit TitleSuggester(std::shared_ptr<ClaudeClient> client);

    const std::shared_ptr<ClaudeClient>& client() const { return client_; }

    // The reply without white space and line ends at its ends; nothing else
    // is changed (quotes or a full stop the model adds stay).
    std::string suggestTitle(const std::string& transcript) const;

private:
    std::shared_ptr<ClaudeClient> client_;
};

} // namespace vondrel
