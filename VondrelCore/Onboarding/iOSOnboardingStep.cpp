/*
 * Supplies the heading and body text of each phone first-run page from one constant table.
 */
#include "VondrelCore/Onboarding/iOSOnboardingStep.h"

#include <array>

namespace vondrel {

const iOSOnboardingStepTexts& iOSOnboardingSteps::texts(iOSOnboardingStep step)
{
    // Row order is the enumeration's order, as the step's value is the index: callObserverInfo, 3,
    // reads "About phone calls".
    static const std::array<iOSOnboardingStepTexts, 5> table{{
        {"Welcome to Vondrel", "Vondrel records and transcribes your conversations. Setup takes about 30 seconds."},
        {"Sync with iCloud",
            "Notes and transcripts sync via iCloud. If you've already set up Vondrel on your Mac, your library will "
            "appear here."},
        {"Allow microphone",
            "Vondrel needs your microphone to record in-person meetings, voice memos, and phone calls when you "
            "choose to record them."},
        {"About phone calls",
            "When you receive a phone call, Vondrel will offer to record it. After answering, put the call on "
            "speakerphone so the other party's voice is captured."},
        {"You're set", "Tap the red mic button anywhere in Vondrel to start recording."},
    }};
    // A value past the last row throws std::out_of_range, so a new step needs both a row and a
    // larger array.
    return table.at(static_cast<size_t>(step));
}

} // namespace vondrel
