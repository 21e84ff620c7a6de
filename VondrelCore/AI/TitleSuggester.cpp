#include "VondrelCore/AI/TitleSuggester.h"

#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/AI/PromptTemplates.h"

#include <utility>

namespace vondrel {

TitleSuggester::TitleSuggester(std::shared_ptr<ClaudeClient> client)
    : client_(std::move(client))
{
}

std::string TitleSuggester::suggestTitle(const std::string& transcript) const
{
    const auto reply = client_->send(ClaudeModel::haiku45,
        PromptTemplates::fill(PromptTemplates::titleSuggestion, {{"TRANSCRIPT", transcript}}),
        {{ClaudeMessage::Role::user, "Suggest a title."}}, 50, true);
    return aitext::trimmingWhitespace(reply.text);
}

} // namespace vondrel
