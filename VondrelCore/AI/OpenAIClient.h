#pragma once

#include "VondrelCore/AI/OpenAIAPIError.h"
#include "VondrelCore/AI/OpenAIMessage.h"
#include "VondrelCore/AI/OpenAIModel.h"
#include "VondrelCore/AI/OpenAIResponse.h"
#include "VondrelCore/AI/TextGenerationProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Clock;
class HttpClient;
} // namespace platform

namespace vondrel {

// The OpenAI Chat Completions client. Holds no mutable state: any thread may
// call it, and several requests may be in flight at once. Each call blocks
// its thread until the reply, a failure or the task's cancellation.
class OpenAIClient : public TextGenerationProvider {
public:
    struct Configuration {
        // Sent as a bearer token on every request.
        std::string apiKey;
        // The root of the API; requests go to its "v1/chat/completions".
        std::string baseURL;
    };

    // `session` defaults to the program's shared HTTP client, `clock` (for
    // the waits between attempts) to the system clock. Nothing is checked
    // here: an empty key fails when a request is made.
    OpenAIClient(Configuration configuration, OpenAIModel defaultModel,
        std::shared_ptr<platform::HttpClient> session = nullptr, std::shared_ptr<platform::Clock> clock = nullptr);

    const Configuration& configuration() const { return configuration_; }
    OpenAIModel defaultModel() const { return defaultModel_; }

    // One POST to the chat completions endpoint, repeated on 429 only (at
    // most five requests, with the server's and exponential waits). The
    // system text goes first as a message of its own unless it is empty.
    // Throws OpenAIAPIError (missingAPIKey before any request; httpError for
    // any other status, 529 included, or the fifth 429; decodingError when
    // the reply is no object or has no usage), platform::HttpError for
    // transport failures, platform::JsonError for a body that is not JSON,
    // and platform::CancellationError.
    OpenAIResponse send(OpenAIModel model, const std::string& system, const std::vector<OpenAIMessage>& messages,
        int maxTokens) const;

    // send() with the default model and the prompt as the one user message;
    // only the text is returned.
    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override;

private:
    Configuration configuration_;
    OpenAIModel defaultModel_;
    std::shared_ptr<platform::HttpClient> session_;
    std::shared_ptr<platform::Clock> clock_;
};

} // namespace vondrel
