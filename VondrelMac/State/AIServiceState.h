#pragma once

#include <memory>
#include <string>

namespace vondrel {

class LocalInferenceServer;
class LocalModelManager;
class TextGenerationBackend;

// The API keys as the screens see them and the services text generation runs on.
struct AIServiceState {
    bool showAPIKeyBanner = false;
    std::string apiKeyInput;
    std::string openaiAPIKeyInput;
    bool hasAPIKey = false;
    bool hasOpenAIKey = false;

    std::shared_ptr<LocalModelManager> localModelManager;
    std::shared_ptr<LocalInferenceServer> localInferenceServer;
    std::unique_ptr<TextGenerationBackend> backend;
};

} // namespace vondrel
