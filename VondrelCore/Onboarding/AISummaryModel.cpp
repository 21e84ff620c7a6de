#include "VondrelCore/Onboarding/AISummaryModel.h"

namespace vondrel {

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
