#include "VondrelCore/Onboarding/OnboardingModelOption.h"

#include "VondrelCore/Design/NumberText.h"

namespace vondrel {

std::optional<std::string> OnboardingModelOption::badge() const
{
    if (isRecommendedFast)
        return "FAST PICK";
    if (isRecommendedQuality)
        return "QUALITY PICK";
    return std::nullopt;
}

std::string OnboardingModelOption::downloadSizeLabel() const
{
    if (downloadSizeGB < 1.0)
        return NumberText::fixedDecimalText(downloadSizeGB * 1000, 0) + " MB";
    return NumberText::fixedDecimalText(downloadSizeGB, 1) + " GB";
}

} // namespace vondrel
