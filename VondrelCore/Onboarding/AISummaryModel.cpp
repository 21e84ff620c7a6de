/*
 * Answers how a summary model is shown and which group it belongs to. The texts come from a table
 * indexed by the enumeration. The provider questions rest on the two mappings to the cloud
 * clients' models: a model is Anthropic or OpenAI exactly when its mapping has a value. Whatever
 * is not local needs a key.
 */
#include "VondrelCore/Onboarding/AISummaryModel.h"

namespace vondrel {

const AISummaryModelTexts& AISummaryModels::texts(AISummaryModel model)
{
    // Rows follow the declaration order of the enumeration, whose value is the index: sonnet is 3
    // and reads the fourth row.
    static const std::array<AISummaryModelTexts, 7> table{{
        {"Fast", "On-Device", "Free", "Quick summaries", "~30s per meeting", "~1 error per 150 words", "hare.fill"},
        {"High Quality", "On-Device", "Free", "Detailed notes", "~2 min per meeting", "~1 error per 500 words",
            "sparkles"},
        {"Haiku", "Anthropic", "$", "Fast & lightweight", "~10s per meeting", "~1 error per 400 words", "bolt.fill"},
        {"Sonnet", "Anthropic", "$$", "Best balance", "~15s per meeting", "~1 error per 800 words", "brain"},
        {"Opus", "Anthropic", "$$$", "Highest quality", "~30s per meeting", "~1 error per 1200 words",
            "brain.head.profile.fill"},
        {"GPT-4o", "OpenAI", "$$", "Most capable", "~15s per meeting", "~1 error per 900 words", "brain"},
        {"GPT-4o Mini", "OpenAI", "$", "Fast & affordable", "~8s per meeting", "~1 error per 350 words", "bolt.fill"},
    }};
    // at() throws std::out_of_range for a value outside the enumeration instead of reading past
    // the table.
    return table.at(static_cast<size_t>(model));
}

bool isLocal(AISummaryModel model)
{
    return model == AISummaryModel::localFast || model == AISummaryModel::localBest;
}

bool isAnthropic(AISummaryModel model)
{
    return claudeModel(model).has_value();
}

bool isOpenAI(AISummaryModel model)
{
    return openAIModel(model).has_value();
}

bool requiresAPIKey(AISummaryModel model)
{
    return !isLocal(model);
}

std::optional<ClaudeModel> claudeModel(AISummaryModel model)
{
    switch (model) {
    case AISummaryModel::haiku:
        return ClaudeModel::haiku45;
    case AISummaryModel::sonnet:
        return ClaudeModel::sonnet46;
    case AISummaryModel::opus:
        return ClaudeModel::opus47;
    // A new Anthropic case must be added above, or isAnthropic quietly answers false for it.
    default:
        return std::nullopt;
    }
}

std::optional<OpenAIModel> openAIModel(AISummaryModel model)
{
    switch (model) {
    case AISummaryModel::gpt4o:
        return OpenAIModel::gpt4o;
    case AISummaryModel::gpt4oMini:
        return OpenAIModel::gpt4oMini;
    default:
        return std::nullopt;
    }
}

} // namespace vondrel
