#pragma once

#include "VondrelCore/AI/ClaudeClient.h"
#include "VondrelCore/AI/EnhancedNotes.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// Turns a transcript, the user's typed notes, a meeting template and the
// personal dictionary into Markdown meeting notes, over the Anthropic client
// (with the service's model and token usage) or over any provider (usage all
// zero). A transcript with fewer than 20 letters, marks or digits and no typed
// notes gets the fixed text `notEnoughContent` without a request. Thread-safe.
class EnhanceService {
public:
    // The notes of a transcript too short to work from; the pipeline
    // recognises it.
    static constexpr const char* notEnoughContent = "Not enough transcript content to generate notes.";

    EnhanceService(std::shared_ptr<ClaudeClient> client, ClaudeModel model);

    const std::shared_ptr<ClaudeClient>& client() const { return client_; }
    // The model of the service form; a change applies to later requests.
    ClaudeModel model() const;
    void setModel(ClaudeModel model);

    // Over the client: the current model, 4096 tokens, prompt caching, the
    // reply's usage. Throws what ClaudeClient::send throws; the guard never
    // throws.
    EnhancedNotes enhance(const std::string& rawNotes, const std::string& transcript, const std::string& templateName,
        const std::string& templateStructure, const std::vector<std::string>& dictionary) const;

    // Over `provider`, 4096 tokens; usage is all zero. Throws what the
    // provider throws.
    static EnhancedNotes enhance(TextGenerationProvider& provider, const std::string& rawNotes,
        const std::string& transcript, const std::string& templateName, const std::string& templateStructure,
        const std::vector<std::string>& dictionary);

    // The filled system prompt, or none when the guard answers.
    static std::optional<std::string> systemPrompt(const std::string& rawNotes, const std::string& transcript,
        const std::string& templateName, const std::string& templateStructure,
        const std::vector<std::string>& dictionary);

private:
    std::shared_ptr<ClaudeClient> client_;
    mutable std::mutex mutex_;
    ClaudeModel model_;
};

} // namespace vondrel
