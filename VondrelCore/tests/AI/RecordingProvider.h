#pragma once

#include "VondrelCore/AI/TextGenerationProvider.h"

#include <mutex>
#include <string>
#include <vector>

namespace vondrel::test {

// A text-generation backend that records each request and answers with a
// fixed text.
class RecordingProvider : public TextGenerationProvider {
public:
    struct Request {
        std::string system;
        std::string prompt;
        int maxTokens;
    };

    explicit RecordingProvider(std::string answer = "Generated.")
        : answer_(std::move(answer))
    {
    }

    std::string generate(const std::string& system, const std::string& prompt, int maxTokens) override
    {
        std::lock_guard lock(mutex_);
        requests_.push_back({system, prompt, maxTokens});
        return answer_;
    }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    std::string answer_;
    std::vector<Request> requests_;
};

} // namespace vondrel::test
