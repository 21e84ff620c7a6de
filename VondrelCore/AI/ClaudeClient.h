#pragma once

#include "VondrelCore/AI/ClaudeAPIError.h"
#include "VondrelCore/AI/ClaudeMessage.h"
#include "VondrelCore/AI/ClaudeModel.h"
#include "VondrelCore/AI/ClaudeResponse.h"
#include "VondrelCore/AI/TextGenerationProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Clock;
class HttpClient;
} // namespace platform

namespace vondrel {

// The Anthropic Messages API client. Holds no mutable state: any thread may
// call it, and several requests may be in flight at once. Each call blocks
// its thread until the reply, a failure or the task's cancellation.
class ClaudeClient : public TextGenerationProvider {
public:
    struct Configuration {
        // Sent on every request; an OAuth access token ("sk-ant-oat…") goes
        // as a bearer token, any other key as "x-api-key".
        std::string apiKey;
        // The root of the API; requests go to its "v1/messages".
        std::string baseURL;
        // Sent as the API version header.
        std::string anthropicVersion;
    };

    // `session` defaults to the program's shared HTTP client, `clock` (for
    // the waits between attempts) to the system clock. Nothing is checked
    // here: an empty key fails when a request is made.
    ClaudeClient(Configuration configuration, ClaudeModel defaultModel,
        std::shared_ptr<platform::HttpClient> session = nullptr, std::shared_ptr<platform::Clock> clock = nullptr);

    const Configuration& configuration() const { return configuration_; }
    ClaudeModel defaultModel() const { return defaultModel_; }

    // One POST to the messages endpoint, repeated on 429 and 529 (at most
    // five requests, with the server's and exponential waits). Throws
    // ClaudeAPIError (missingAPIKey before any request; httpError for any
    // other status, or the fifth 429/529; decodingError when the reply is no
    // object or has no usage), platform::HttpError for transport failures,
    // platform::JsonError for a body that is not JSON, and
    // platform::CancellationError.
    ClaudeResponse send(ClaudeModel model, const std::string& system, const std::vector<ClaudeMessage>& messages,
        int maxTokens, bool promptCaching) const;

    // send() with the default model, the prompt as the one user message and
    // prompt caching; only the text is returned.
    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override;

    // Marks a key as an OAuth access token rather than an API key.
    static constexpr const char* oauthTokenPrefix = "sk-ant-oat";

private:
    Configuration configuration_;
    ClaudeModel defaultModel_;
    std::shared_ptr<platform::HttpClient> session_;
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace vondrel
