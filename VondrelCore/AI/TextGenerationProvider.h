#pragma once

#include <stdexcept>
#include <string>

namespace vondrel {

// A text-generation backend: a system prompt and a user prompt in, the
// generated text out. Blocking; throws the backend's own errors.
class TextGenerationProvider {
public:
    virtual ~TextGenerationProvider() = default;
    virtual std::string generate(const std::string& system, const std::string& prompt, int maxTokens) = 0;
};

// Raised by a backend whose requests this build cannot send yet.
class TextGenerationUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vondrel
