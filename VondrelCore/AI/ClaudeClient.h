#pragma once

#include "VondrelCore/AI/ClaudeModel.h"
#include "VondrelCore/AI/TextGenerationProvider.h"

#include <string>

namespace vondrel {

// The Anthropic Messages API client. This build holds its configuration
// and model; sending requests arrives with the cloud text-generation
// subsystem, until then generate() throws TextGenerationUnavailableError.
class ClaudeClient : public TextGenerationProvider {
public:
    struct Configuration {
        std::string apiKey;
        std::string baseURL;
        // Sent as the API version header.
        std::string anthropicVersion;
    };

    ClaudeClient(Configuration configuration, ClaudeModel defaultModel);

    const Configuration& configuration() const { return configuration_; }
    ClaudeModel defaultModel() const { return defaultModel_; }

    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override;

private:
    Configuration configuration_;
    ClaudeModel defaultModel_;
};

} // namespace vondrel
