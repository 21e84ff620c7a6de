/*
 * Both enhance overloads put their input through systemPrompt, which fills the enhanceNotes
 * template or returns nothing; without a prompt they answer with notEnoughContent and leave the
 * client or provider alone. All the meeting material travels in the system text, while the user
 * message is one fixed sentence. The mutex guards model_ alone, as client_ is set in the
 * constructor and not reassigned here.
 */
#include "VondrelCore/AI/EnhanceService.h"

#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/AI/PromptTemplates.h"

#include <utility>

namespace vondrel {

namespace {

constexpr const char* kEnhanceUserPrompt = "Write the meeting notes.";
constexpr const char* kNone = "(none)";
constexpr int kMaxTokens = 4096;
constexpr size_t kLeastContent = 20;

// Tests for emptiness only, so a value made of blanks enters the prompt as it stands.
std::string orNone(const std::string& value)
{
    return value.empty() ? kNone : value;
}

} // namespace

EnhanceService::EnhanceService(std::shared_ptr<ClaudeClient> client, ClaudeModel model)
    : client_(std::move(client))
    , model_(model)
{
}

ClaudeModel EnhanceService::model() const
{
    // The lock covers just this copy, so a request in flight does not hold up setModel.
    std::lock_guard lock(mutex_);
    return model_;
}

void EnhanceService::setModel(ClaudeModel model)
{
    std::lock_guard lock(mutex_);
    model_ = model;
}

std::optional<std::string> EnhanceService::systemPrompt(const std::string& rawNotes, const std::string& transcript,
    const std::string& templateName, const std::string& templateStructure, const std::vector<std::string>& dictionary)
{
    // Typed notes of any length suffice, so the transcript is counted only when they are blank.
    // With blank notes, "Hello there." has 10 letters, below 20, and yields no prompt.
    if (aitext::trimmingWhitespace(rawNotes).empty()
        && aitext::alphanumericCount(aitext::trimmingWhitespace(transcript)) < kLeastContent)
        return std::nullopt;

    return PromptTemplates::fill(PromptTemplates::enhanceNotes,
        {
            {"TEMPLATE_NAME", orNone(templateName)},
            {"TEMPLATE_STRUCTURE", orNone(templateStructure)},
            {"RAW_NOTES", orNone(rawNotes)},
            {"TRANSCRIPT", transcript},
            {"DICTIONARY", dictionary.empty() ? kNone : aitext::joined(dictionary, ", ")},
        });
}

EnhancedNotes EnhanceService::enhance(const std::string& rawNotes, const std::string& transcript,
    const std::string& templateName, const std::string& templateStructure,
    const std::vector<std::string>& dictionary) const
{
    const auto system = systemPrompt(rawNotes, transcript, templateName, templateStructure, dictionary);
    if (!system)
        return {notEnoughContent, {}};
    const auto reply = client_->send(model(), *system, {{ClaudeMessage::Role::user, kEnhanceUserPrompt}}, kMaxTokens, true);
    return {reply.text, reply.usage};
}

EnhancedNotes EnhanceService::enhance(TextGenerationProvider& provider, const std::string& rawNotes,
    const std::string& transcript, const std::string& templateName, const std::string& templateStructure,
    const std::vector<std::string>& dictionary)
{
    const auto system = systemPrompt(rawNotes, transcript, templateName, templateStructure, dictionary);
    if (!system)
        return {notEnoughContent, {}};
    return {provider.generate(*system, kEnhanceUserPrompt, kMaxTokens), {}};
}

} // namespace vondrel
