#pragma once

#include "VondrelCore/AI/ClaudeClient.h"
#include "VondrelCore/AI/EmailDraft.h"
#include "VondrelCore/AI/ToneProfile.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// Drafts a follow-up e-mail in the user's style from a meeting's title,
// attendees, transcript and notes, and splits the model's answer into subject
// and body. Holds no mutable state.
class EmailDraftService {
public:
    explicit EmailDraftService(std::shared_ptr<ClaudeClient> client);

    const std::shared_ptr<ClaudeClient>& client() const { return client_; }

    // Over the client: sonnet, 4096 tokens, prompt caching, the reply's
    // usage. Throws what ClaudeClient::send throws.
    EmailDraft draft(const std::string& title, const std::vector<std::string>& attendees, const std::string& transcript,
        const std::string& notes, const std::string& styleProfile) const;

    // Over `provider`, 2048 tokens, with the profile's description as the
    // style; usage is all zero. Throws what the provider throws.
    static EmailDraft draft(TextGenerationProvider& provider, const std::string& title,
        const std::vector<std::string>& attendees, const std::string& transcript, const std::string& notes,
        const ToneProfile& profile);

    static std::string systemPrompt(const std::string& title, const std::vector<std::string>& attendees,
        const std::string& transcript, const std::string& notes, const std::string& styleProfile);

    // Subject = the text before the first line end (LF or CRLF) without any
    // "Subject:" label (any letter case) and without blanks and tabs at its
    // ends; body = the rest, trimmed of white space and line ends. Without a
    // line end the whole answer is the subject.
    static EmailDraft split(std::string_view answer);

private:
    std::shared_ptr<ClaudeClient> client_;
};

} // namespace vondrel
