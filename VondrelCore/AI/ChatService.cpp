/*
 * Fills a prompt template with transcripts and question, sends it through the shared client and
 * returns the reply's text with its usage.
 */
#include "VondrelCore/AI/ChatService.h"

#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/AI/PromptTemplates.h"

#include <utility>

namespace vondrel {

ChatService::ChatService(std::shared_ptr<ClaudeClient> client)
    : client_(std::move(client))
{
}

ChatResponse ChatService::askAboutMeeting(const std::string& transcript, const std::string& question) const
{
    return ask(PromptTemplates::fill(PromptTemplates::meetingQA, {{"TRANSCRIPT", transcript}, {"QUERY", question}}),
        question);
}

ChatResponse ChatService::askAcrossMeetings(const std::vector<std::string>& transcripts, const std::string& question) const
{
    // Two transcripts A and B become "A", a "---" line and "B"; an empty list fills in an empty
    // string.
    return ask(PromptTemplates::fill(PromptTemplates::crossMeetingQA,
                   {{"TRANSCRIPTS", aitext::joined(transcripts, "\n\n---\n\n")}, {"QUERY", question}}),
        question);
}

// Both public methods end here, so model, token limit and caching are set in one place. The
// question is sent twice: inside the filled system prompt and as the user message.
ChatResponse ChatService::ask(const std::string& system, const std::string& question) const
{
    const auto reply = client_->send(ClaudeModel::opus47, system, {{ClaudeMessage::Role::user, question}}, 4096, true);
    return {reply.text, reply.usage};
}

} // namespace vondrel
