#pragma once

#include <string>

namespace vondrel {

// A text-generation backend: a system prompt and a user prompt in, the
// generated text out. Blocking; throws the backend's own errors.
class TextGenerationProvider {
public:
    virtual ~TextGenerationProvider() = default;
    virtual std::string generate(const std::string& system, const std::string& prompt, int maxTokens) = 0;
};

} // namespace vondrel
