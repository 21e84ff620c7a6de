#pragma once

#include "Platform/ML/ComputeUnits.h"

namespace platform {

// How a compiled model is loaded. The first two settings are kept with the
// model and reported; neither changes how it runs on the CPU.
struct ModelConfiguration {
    ComputeUnits computeUnits = ComputeUnits::all;
    bool allowLowPrecisionAccumulationOnGPU = false;
    // Freezes the module for inference once loaded (see
    // CompiledModel::optimizedForInference): faster convolutions, the same
    // answers within float rounding.
    bool optimizesForInference = false;

    friend bool operator==(const ModelConfiguration&, const ModelConfiguration&) = default;
};

} // namespace platform
