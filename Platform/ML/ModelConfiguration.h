#pragma once

#include "Platform/ML/ComputeUnits.h"

namespace platform {

// How a compiled model is loaded. Both settings are kept with the model and
// reported; neither changes how it runs on the CPU.
struct ModelConfiguration {
    ComputeUnits computeUnits = ComputeUnits::all;
    bool allowLowPrecisionAccumulationOnGPU = false;

    friend bool operator==(const ModelConfiguration&, const ModelConfiguration&) = default;
};

} // namespace platform
