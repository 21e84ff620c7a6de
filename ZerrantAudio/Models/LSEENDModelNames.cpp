/*
 * Builds the LS-EEND file names from a variant and a step size. Small functions feed each other:
 * code gives name, name and description give modelName, and fileName adds the step folder and the
 * extension. The required-model lists and the full set all go through fileName, so a change of the
 * naming scheme belongs there.
 */
#include "ZerrantAudio/Models/LSEENDModelNames.h"

namespace zerrant::ModelNames::LSEEND {

std::optional<StepSize> stepSizeFromRawValue(int raw)
{
    // The cast below accepts other integers too, so this check keeps values without an enumerator
    // out.
    if (raw < 1 || raw > 5)
        return std::nullopt;
    return static_cast<StepSize>(raw);
}

std::string description(StepSize step) { return std::to_string(static_cast<int>(step) * 100) + "ms"; }

std::string_view code(Variant variant)
{
    switch (variant) {
    case Variant::ami: return "ami";
    case Variant::callhome: return "ch";
    case Variant::dihard2: return "dih2";
    case Variant::dihard3: return "dih3";
    }
    return "";
}

std::string name(Variant variant) { return "ls_eend_" + std::string(code(variant)); }

Repo repo(Variant variant)
{
    switch (variant) {
    case Variant::ami: return Repo::lseendAmi;
    case Variant::callhome: return Repo::lseendCallHome;
    case Variant::dihard2: return Repo::lseendDihard2;
    case Variant::dihard3: return Repo::lseendDihard3;
    }
    return Repo::lseendDihard3;
}

std::string modelName(Variant variant, StepSize step) { return name(variant) + "_" + description(step); }

std::string fileName(Variant variant, StepSize step)
{
    // For ami and step200ms: 2 * 100 gives "200ms", so the result is
    // "200ms/ls_eend_ami_200ms.mlmodelc".
    return description(step) + "/" + modelName(variant, step) + ".mlmodelc";
}

std::vector<std::string> requiredModels(Variant variant, StepSize step) { return {fileName(variant, step)}; }

std::vector<std::string> requiredModels() { return requiredModels(defaultVariant, defaultStepSize); }

const std::set<std::string>& allModelFiles()
{
    static const std::set<std::string> files = [] {
        std::set<std::string> set;
        for (auto variant : allVariants)
            for (auto step : allStepSizes)
                set.insert(fileName(variant, step));
        return set;
    }();
    return files;
}

} // namespace zerrant::ModelNames::LSEEND
