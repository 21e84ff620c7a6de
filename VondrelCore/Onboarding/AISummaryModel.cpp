#include "VondrelCore/Onboarding/AISummaryModel.h"

namespace vondrel {

namespace {
constexpr std::array<std::string_view, AISummaryModels::allCases.size()> kRawValues = {
    "localFast", "localBest", "haiku", "sonnet", "opus", "gpt4o", "gpt4oMini"};
}

std::string_view rawValue(AISummaryModel model)
{
    return kRawValues[static_cast<size_t>(model)];
}

std::optional<AISummaryModel> aiSummaryModelFromRawValue(std::string_view raw)
{
    for (auto model : AISummaryModels::allCases)
        if (rawValue(model) == raw)
            return model;
    return std::nullopt;
}

bool isLocal(AISummaryModel model)
{
    return model == AISummaryModel::localFast || model == AISummaryModel::localBest;
}

bool isAnthropic(AISummaryModel model)
{
    return model == AISummaryModel::haiku || model == AISummaryModel::sonnet || model == AISummaryModel::opus;
}

bool isOpenAI(AISummaryModel model)
{
    return model == AISummaryModel::gpt4o || model == AISummaryModel::gpt4oMini;
}

} // namespace vondrel
