/*
 * Turns an option's two flags and its size in gigabytes into the badge and size texts that
 * onboardingModelOptionMap hands to QML.
 */
#include "VondrelCore/Onboarding/OnboardingModelOption.h"

#include "Platform/Values/NumberText.h"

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
    // Exactly 1.0 is labelled in GB.
    if (downloadSizeGB < 1.0)
        return platform::fixedText(downloadSizeGB * 1000, 0) + " MB";
    return platform::fixedText(downloadSizeGB, 1) + " GB";
}

} // namespace vondrel
