/*
 * Finds the case that has a given raw value, comparing as int64_t so 4294967296 cannot wrap to
 * cpuOnly.
 */
#include "Platform/ML/ComputeUnits.h"

namespace platform {

std::optional<ComputeUnits> computeUnitsFromRawValue(int64_t raw)
{
    for (auto units : ComputeUnitsCases::allCases)
        if (rawValue(units) == raw)
            return units;
    return std::nullopt;
}

} // namespace platform
