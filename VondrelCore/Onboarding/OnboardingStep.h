#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <string_view>

namespace vondrel {

// The pages of the desktop first run, in the order they are shown.
enum class OnboardingStep {
    welcome,
    recordingMode,
    storageLocation,
    calendarAccess,
    setup
};

constexpr platform::RawValueTable<OnboardingStep, 5> rawValueTable(OnboardingStep)
{
    return {"OnboardingStep", {{
        {OnboardingStep::welcome, "welcome"},
        {OnboardingStep::recordingMode, "recordingMode"},
        {OnboardingStep::storageLocation, "storageLocation"},
        {OnboardingStep::calendarAccess, "calendarAccess"},
        {OnboardingStep::setup, "setup"},
    }}};
}

struct OnboardingStepTexts {
    std::string_view title;
    std::string_view subtitle;
};

namespace OnboardingSteps {
const OnboardingStepTexts& texts(OnboardingStep step);
} // namespace OnboardingSteps

} // namespace vondrel
