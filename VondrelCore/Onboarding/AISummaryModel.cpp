#include "VondrelCore/Onboarding/AISummaryModel.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {
constexpr RawValueTable<AISummaryModel, 7> kRawValues{"AISummaryModel", {{
    {AISummaryModel::localFast, "localFast"},
    {AISummaryModel::localBest, "localBest"},
    {AISummaryModel::haiku, "haiku"},
    {AISummaryModel::sonnet, "sonnet"},
    {AISummaryModel::opus, "opus"},
    {AISummaryModel::gpt4o, "gpt4o"},
    {AISummaryModel::gpt4oMini, "gpt4oMini"},
}}};
}

std::string_view rawValue(AISummaryModel value)
{
    return kRawValues.rawValue(value);
}

std::optional<AISummaryModel> aiSummaryModelFromRawValue(std::string_view raw)
{
    return kRawValues.fromRawValue(raw);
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
