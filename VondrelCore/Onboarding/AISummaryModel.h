#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vondrel {

// The text-generation model that writes meeting notes: two on-device models,
// three Anthropic models and two OpenAI models, in that order.
enum class AISummaryModel { localFast, localBest, haiku, sonnet, opus, gpt4o, gpt4oMini };

namespace AISummaryModels {
inline constexpr std::string_view defaultsKey = "vondrel.aiSummaryModel";
// Holds a local model catalogue identifier, not a raw value of this enumeration.
inline constexpr std::string_view selectedLocalModelIDKey = "vondrel.selectedLocalModelID";
inline constexpr std::array allCases = {AISummaryModel::localFast, AISummaryModel::localBest, AISummaryModel::haiku,
    AISummaryModel::sonnet, AISummaryModel::opus, AISummaryModel::gpt4o, AISummaryModel::gpt4oMini};
} // namespace AISummaryModels

std::string_view rawValue(AISummaryModel model);
std::optional<AISummaryModel> aiSummaryModelFromRawValue(std::string_view raw);

bool isLocal(AISummaryModel model);
bool isAnthropic(AISummaryModel model);
bool isOpenAI(AISummaryModel model);

} // namespace vondrel
