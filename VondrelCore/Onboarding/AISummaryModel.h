#pragma once

#include "VondrelCore/AI/ClaudeModel.h"
#include "VondrelCore/AI/OpenAIModel.h"
#include "VondrelCore/Support/RawValues.h"

#include <array>
#include <optional>
#include <string_view>

namespace vondrel {

// The text-generation model that writes meeting notes: two on-device models,
// three Anthropic models and two OpenAI models, in that order.
enum class AISummaryModel {
    localFast,
    localBest,
    haiku,
    sonnet,
    opus,
    gpt4o,
    gpt4oMini
};

constexpr platform::RawValueTable<AISummaryModel, 7> rawValueTable(AISummaryModel)
{
    return {"AISummaryModel", {{
        {AISummaryModel::localFast, "localFast"},
        {AISummaryModel::localBest, "localBest"},
        {AISummaryModel::haiku, "haiku"},
        {AISummaryModel::sonnet, "sonnet"},
        {AISummaryModel::opus, "opus"},
        {AISummaryModel::gpt4o, "gpt4o"},
        {AISummaryModel::gpt4oMini, "gpt4oMini"},
    }}};
}

// What the settings screens show of a model. `costLabel` is "Free" or one to
// three dollar signs; `icon` is a symbol name.
struct AISummaryModelTexts {
    std::string_view displayName;
    std::string_view provider;
    std::string_view costLabel;
    std::string_view tagline;
    std::string_view speedLabel;
    std::string_view errorRateLabel;
    std::string_view icon;
};

namespace AISummaryModels {
inline constexpr std::string_view defaultsKey = "vondrel.aiSummaryModel";
// Holds a local model catalogue identifier, not a raw value of this enumeration.
inline constexpr std::string_view selectedLocalModelIDKey = "vondrel.selectedLocalModelID";

inline constexpr std::array anthropicModels{AISummaryModel::haiku, AISummaryModel::sonnet, AISummaryModel::opus};
// The mini model first, unlike the declaration order.
inline constexpr std::array openAIModels{AISummaryModel::gpt4oMini, AISummaryModel::gpt4o};
inline constexpr std::array cloudModels{AISummaryModel::haiku, AISummaryModel::sonnet, AISummaryModel::opus,
    AISummaryModel::gpt4oMini, AISummaryModel::gpt4o};

const AISummaryModelTexts& texts(AISummaryModel model);
} // namespace AISummaryModels

bool isLocal(AISummaryModel model);
bool isAnthropic(AISummaryModel model);
bool isOpenAI(AISummaryModel model);
// The cloud models need a key; the on-device ones never do.
bool requiresAPIKey(AISummaryModel model);
// The cloud client's model each case stands for; none outside its group.
std::optional<ClaudeModel> claudeModel(AISummaryModel model);
std::optional<OpenAIModel> openAIModel(AISummaryModel model);

} // namespace vondrel
