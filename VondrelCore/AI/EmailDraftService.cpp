#include "VondrelCore/AI/EmailDraftService.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/AI/PromptTemplates.h"

#include <utility>

namespace vondrel {

using platform::Regex;
using platform::trimmingHorizontalWhitespace;

namespace {

constexpr const char* kEmailUserPrompt = "Draft the follow-up email.";

std::string subjectLine(std::string_view line)
{
    static const auto label = Regex::compile("Subject:", {.caseInsensitive = true, .literal = true});
    return trimmingHorizontalWhitespace(label->replaceAll(line, ""));
}

} // namespace

EmailDraftService::EmailDraftService(std::shared_ptr<ClaudeClient> client)
    : client_(std::move(client))
{
}

std::string EmailDraftService::systemPrompt(const std::string& title, const std::vector<std::string>& attendees,
    const std::string& transcript, const std::string& notes, const std::string& styleProfile)
{
    return PromptTemplates::fill(PromptTemplates::followUpEmail,
        {
            {"STYLE_PROFILE", styleProfile},
            {"ATTENDEES", aitext::joined(attendees, ", ")},
            {"TITLE", title},
            {"TRANSCRIPT", transcript},
            {"NOTES", notes},
        });
}

EmailDraft EmailDraftService::draft(const std::string& title, const std::vector<std::string>& attendees,
    const std::string& transcript, const std::string& notes, const std::string& styleProfile) const
{
    const auto reply = client_->send(ClaudeModel::sonnet46,
        systemPrompt(title, attendees, transcript, notes, styleProfile), {{ClaudeMessage::Role::user, kEmailUserPrompt}},
        4096, true);
    auto result = split(reply.text);
    result.usage = reply.usage;
    return result;
}

EmailDraft EmailDraftService::draft(TextGenerationProvider& provider, const std::string& title,
    const std::vector<std::string>& attendees, const std::string& transcript, const std::string& notes,
    const ToneProfile& profile)
{
    return split(
        provider.generate(systemPrompt(title, attendees, transcript, notes, profile.description), kEmailUserPrompt, 2048));
}

EmailDraft EmailDraftService::split(std::string_view answer)
{
    const size_t lineEnd = answer.find('\n');
    if (lineEnd == std::string_view::npos)
        return {subjectLine(answer), {}, {}};
    std::string_view first = answer.substr(0, lineEnd);
    if (first.ends_with('\r'))
        first.remove_suffix(1);
    return {subjectLine(first), aitext::trimmingWhitespace(answer.substr(lineEnd + 1)), {}};
}

} // namespace vondrel
