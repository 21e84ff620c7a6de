#pragma once

#include "VondrelCore/AI/OpenAIModel.h"
#include "VondrelCore/AI/TextGenerationProvider.h"

#include <string>

namespace vondrel {

// The OpenAI Chat Completions client. This build holds its configuration and
// model; sending requests arrives with the cloud text-generation subsystem,
// until then generate() throws TextGenerationUnavailableError.
class OpenAIClient : public TextGenerationProvider {
public:
    struct Configuration {
        std::string apiKey;
        std::string baseURL;
    };

    OpenAIClient(Configuration configuration, OpenAIModel defaultModel);

    const Configuration& configuration() const { return configuration_; }
    OpenAIModel defaultModel() const { return defaultModel_; }

    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override;

private:
    Configuration configuration_;
    OpenAIModel defaultModel_;
};

} // namespace vondrel
