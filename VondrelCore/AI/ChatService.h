#pragma once

#include "VondrelCore/AI/ChatResponse.h"
#include "VondrelCore/AI/ClaudeClient.h"

#include <memory>
#include <string>
#include <vector>

namespace vondrel {

// Answers questions about one meeting or across meetings with the Anthropic
// client (opus, 4096 tokens, prompt caching): the filled template as the
// system prompt, the question as the one user message. Holds no mutable
// state; errors of the client pass through unchanged.
class ChatService {
public:
    explicit ChatService(std::shared_ptr<ClaudeClient> client);

    const std::shared_ptr<ClaudeClient>& client() const { return client_; }

    ChatResponse askAboutMeeting(const std::string& transcript, const std::string& question) const;
    // The transcripts go in joined by a "---" line between blank lines.
    ChatResponse askAcrossMeetings(const std::vector<std::string>& transcripts, const std::string& question) const;

private:
    ChatResponse ask(const std::string& system, const std::string& question) const;

    std::shared_ptr<ClaudeClient> client_;
};

} // namespace vondrel
