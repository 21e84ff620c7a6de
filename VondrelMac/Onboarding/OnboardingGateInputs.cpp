/*
 * Works out what the first-run flow offers in one pass over the catalogue: cloud models are
 * dropped, the rest become options, and the machine's total memory then decides the suggested tier
 * and model.
 */
#include "VondrelMac/Onboarding/OnboardingGateInputs.h"

#include "VondrelMac/LocalModels/LocalModelManager.h"

#include <algorithm>

namespace vondrel {

OnboardingModelOption OnboardingGateInputs::option(const LocalModel& model)
{
    const auto tagged = [&](ModelTag tag) { return std::ranges::find(model.tags, tag) != model.tags.end(); };
    const bool recommended = tagged(ModelTag::recommended);
    // Both flags also need the recommended tag: recommended and fast gives true, false, while fast
    // alone gives false, false.
    return {model.id, model.name, model.provider, model.parameterCount, model.downloadSizeGB, model.ramRequiredGB,
        recommended && tagged(ModelTag::fast), recommended && tagged(ModelTag::balanced)};
}

OnboardingGateInputs OnboardingGateInputs::make(const std::vector<LocalModel>& catalog, const MacHardwareInfo& hardware)
{
    OnboardingGateInputs inputs;
    std::vector<LocalModel> local;
    for (const LocalModel& model : catalog) {
        if (model.isCloudModel)
            continue;
        local.push_back(model);
        inputs.localModels.push_back(option(model));
    }
    inputs.recommendedTranscriptionTier = vondrel::recommendedTranscriptionTier(hardware.totalRAMGB);
    // Chooses from the filtered list, so the manager never sees a cloud model.
    const auto recommended = LocalModelManager::recommendedModel(local, hardware.totalRAMGB);
    inputs.recommendedModelID = recommended ? recommended->id : fallbackModelID;
    inputs.hardwareChipName = hardware.chipName;
    inputs.hardwareRAMGB = hardware.totalRAMGB;
    return inputs;
}

} // namespace vondrel
