#pragma once

#include "Platform/Values/RawValueTable.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Where a model may run, with the platform's raw values. Recorded and
// reported; every model runs on the CPU here.
enum class ComputeUnits : int32_t {
    cpuOnly = 0,
    cpuAndGPU = 1,
    all = 2,
    cpuAndNeuralEngine = 3,
};

namespace ComputeUnitsCases {
// The names of the cases; the raw values are the numbers.
inline constexpr RawValueTable<ComputeUnits, 4> names{"ComputeUnits", {{
                                                                          {ComputeUnits::cpuOnly, "cpuOnly"},
                                                                          {ComputeUnits::cpuAndGPU, "cpuAndGPU"},
                                                                          {ComputeUnits::all, "all"},
                                                                          {ComputeUnits::cpuAndNeuralEngine, "cpuAndNeuralEngine"},
                                                                      }}};
inline constexpr auto allCases = names.allCases();
} // namespace ComputeUnitsCases

inline constexpr int32_t rawValue(ComputeUnits units) { return static_cast<int32_t>(units); }
std::optional<ComputeUnits> computeUnitsFromRawValue(int64_t raw);
// "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine"
inline std::string_view name(ComputeUnits units) { return ComputeUnitsCases::names.rawValue(units); }

} // namespace platform
