#pragma once

#include "ZerrantAudio/Models/Repo.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant::ModelNames::LSEEND {

enum class Variant {
    ami,
    callhome,
    dihard2,
    dihard3
};
inline constexpr std::array<Variant, 4> allVariants{Variant::ami, Variant::callhome, Variant::dihard2,
    Variant::dihard3};

// The step between outputs in tenths of a second (raw values 1 to 5).
enum class StepSize {
    step100ms = 1,
    step200ms = 2,
    step300ms = 3,
    step400ms = 4,
    step500ms = 5
};
inline constexpr std::array<StepSize, 5> allStepSizes{StepSize::step100ms, StepSize::step200ms, StepSize::step300ms,
    StepSize::step400ms, StepSize::step500ms};
std::optional<StepSize> stepSizeFromRawValue(int raw);
// "100ms" ... "500ms".
std::string description(StepSize step);

inline constexpr Variant defaultVariant = Variant::dihard3;
inline constexpr StepSize defaultStepSize = StepSize::step100ms;

// "ami", "ch", "dih2", "dih3".
std::string_view code(Variant variant);
// "ls_eend_" + code; also the variant's description.
std::string name(Variant variant);
Repo repo(Variant variant);

// "ls_eend_dih3_100ms".
std::string modelName(Variant variant, StepSize step);
// "100ms/ls_eend_dih3_100ms.mlmodelc": each step has its own folder.
std::string fileName(Variant variant, StepSize step);
std::vector<std::string> requiredModels(Variant variant, StepSize step);
std::vector<std::string> requiredModels();
// The 20 file names of every variant and step.
const std::set<std::string>& allModelFiles();

} // namespace zerrant::ModelNames::LSEEND
