#pragma once

#include "VondrelCore/Support/RawValues.h"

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

namespace AISummaryModels {
inline constexpr std::string_view defaultsKey = "vondrel.aiSummaryModel";
// Holds a local model catalogue identifier, not a raw value of this enumeration.
inline constexpr std::string_view selectedLocalModelIDKey = "vondrel.selectedLocalModelID";
} // namespace AISummaryModels

bool isLocal(AISummaryModel model);
bool isAnthropic(AISummaryModel model);
bool isOpenAI(AISummaryModel model);

} // namespace vondrel
