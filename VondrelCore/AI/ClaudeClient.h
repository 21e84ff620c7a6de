#pragma once

#include "VondrelCore/AI/TextGenerationProvider.h"

#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

enum class ClaudeModel { opus47, sonnet46, haiku45 };

// The API's model identifier ("claude-sonnet-4-6"...).
std::string_view rawValue(ClaudeModel model);
std::optional<ClaudeModel> claudeModelFromRawValue(std::string_view raw);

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
