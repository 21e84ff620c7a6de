#pragma once

#include "Platform/ML/ComputeUnits.h"

#include <optional>

namespace quarlek {

// Which compute units run each model stage.
struct ModelComputeOptions {
    platform::ComputeUnits melCompute = platform::ComputeUnits::cpuAndGPU;
    // Every system here counts as new enough for the neural engine default.
    platform::ComputeUnits audioEncoderCompute = platform::ComputeUnits::cpuAndNeuralEngine;
    platform::ComputeUnits textDecoderCompute = platform::ComputeUnits::cpuAndNeuralEngine;

    bool operator==(const ModelComputeOptions&) const = default;
};

} // namespace quarlek
