#include "Platform/ML/ComputeUnits.h"

namespace platform {

std::optional<ComputeUnits> computeUnitsFromRawValue(int64_t raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<ComputeUnits>(raw);
}

std::string_view name(ComputeUnits units)
{
    switch (units) {
    case ComputeUnits::cpuOnly: return "cpuOnly";
    case ComputeUnits::cpuAndGPU: return "cpuAndGPU";
    case ComputeUnits::all: return "all";
    case ComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
    }
    return "unknown";
}

} // namespace platform
