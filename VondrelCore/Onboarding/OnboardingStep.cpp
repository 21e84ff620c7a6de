/*
 * Holds the heading and explanatory text of each desktop first-run page, looked up by step.
 */
#include "VondrelCore/Onboarding/OnboardingStep.h"

#include <array>

namespace vondrel {

const OnboardingStepTexts& OnboardingSteps::texts(OnboardingStep step)
{
    // Rows follow the enumeration's order, since the step's value is the index: calendarAccess is
    // 3 and takes the fourth row. Reordering the steps means reordering these.
    static const std::array<OnboardingStepTexts, 5> table{{
        {"Welcome to Vondrel",
            "Your personal meeting journal. Vondrel records, transcribes, and summarizes your conversations \u2014 "
            "all on-device."},
        {"Recording Mode", "Should Vondrel keep the original audio, or only the transcript?"},
        {"Storage", "Choose where Vondrel saves your recordings. You can change this later in Settings."},
        {"Calendar",
            "Connect your calendar so Vondrel can automatically label recordings with meeting names and attendees."},
        {"Setting up Vondrel", "Downloading the models Vondrel needs. This only happens once."},
    }};
    return table.at(static_cast<size_t>(step));
}

} // namespace vondrel
