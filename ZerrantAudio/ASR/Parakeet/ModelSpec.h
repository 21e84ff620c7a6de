#pragma once

#include "Platform/ML/ComputeUnits.h"

#include <string>

namespace zerrant {

// One compiled model of a staged fetch and the units it is loaded with.
struct ModelSpec {
    std::string fileName;
    platform::ComputeUnits computeUnits = platform::ComputeUnits::cpuAndNeuralEngine;

    friend bool operator==(const ModelSpec&, const ModelSpec&) = default;
};

// The download's entries have the same shape.
using DownloadSpec = ModelSpec;

} // namespace zerrant
