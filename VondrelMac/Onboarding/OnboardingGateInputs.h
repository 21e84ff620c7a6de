#pragma once

#include "VondrelCore/Onboarding/OnboardingModelOption.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelMac/LocalModels/LocalModel.h"
#include "VondrelMac/LocalModels/MacHardwareInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vondrel {

// What the first-run flow is shown: the local models it can offer and the
// picks for this machine. Computed afresh each time the flow is built.
struct OnboardingGateInputs {
    // The catalogue's local models in catalogue order; the cloud model is
    // never offered here.
    std::vector<OnboardingModelOption> localModels;
    TranscriptionTier recommendedTranscriptionTier = TranscriptionTier::fast;
    // The local model manager's pick for this memory, else fallbackModelID.
    std::string recommendedModelID;
    std::string hardwareChipName;
    int64_t hardwareRAMGB = 0;

    bool operator==(const OnboardingGateInputs&) const = default;

    static constexpr const char* fallbackModelID = "phi-4-mini-q4";

    static OnboardingGateInputs make(const std::vector<LocalModel>& catalog, const MacHardwareInfo& hardware);
    // Flags: recommended and fast; recommended and balanced.
    static OnboardingModelOption option(const LocalModel& model);
};

} // namespace vondrel
