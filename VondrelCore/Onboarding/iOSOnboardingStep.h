#pragma once

#include "VondrelCore/Onboarding/OnboardingStep.h"
#include "VondrelCore/Support/RawValues.h"

#include <string_view>

namespace vondrel {

// The pages of the phone first run, in the order they are shown.
enum class iOSOnboardingStep {
    welcome,
    iCloudSync,
    microphonePermission,
    callObserverInfo,
    complete
};

constexpr platform::RawValueTable<iOSOnboardingStep, 5> rawValueTable(iOSOnboardingStep)
{
    return {"iOSOnboardingStep", {{
        {iOSOnboardingStep::welcome, "welcome"},
        {iOSOnboardingStep::iCloudSync, "iCloudSync"},
        {iOSOnboardingStep::microphonePermission, "microphonePermission"},
        {iOSOnboardingStep::callObserverInfo, "callObserverInfo"},
        {iOSOnboardingStep::complete, "complete"},
    }}};
}

// A page's heading and the line under it, as the desktop's pages have.
using iOSOnboardingStepTexts = OnboardingStepTexts;

namespace iOSOnboardingSteps {
const iOSOnboardingStepTexts& texts(iOSOnboardingStep step);
} // namespace iOSOnboardingSteps

} // namespace vondrel
