#pragma once

#include "Platform/ML/ComputeUnits.h"
#include "Platform/Values/RawValueTable.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace zerrant {

// Where a synthesizer's models should run, as callers write it. The choice is
// recorded only: every model runs on the CPU here.
class TtsComputeUnitPreset {
public:
    enum class Case {
        // Leaves the caller's model configuration as it is.
        defaultPreset,
        allAne,
        cpuAndGpu,
        cpuOnly
    };

    static constexpr platform::RawValueTable<Case, 4> rawValues{"TtsComputeUnitPreset", {{
                                                                                            {Case::defaultPreset, "default"},
                                                                                            {Case::allAne, "allAne"},
                                                                                            {Case::cpuAndGpu, "cpuAndGpu"},
                                                                                            {Case::cpuOnly, "cpuOnly"},
                                                                                        }}};

    constexpr TtsComputeUnitPreset(Case value)
        : value_(value)
    {
    }

    static std::array<TtsComputeUnitPreset, 4> allCases();
    // The exact raw value, letter case included.
    static std::optional<TtsComputeUnitPreset> fromRawValue(std::string_view raw);
    // User text, lower-cased (never trimmed): the identifiers and their
    // short forms ("ane", "gpu", "cpu"...).
    static std::optional<TtsComputeUnitPreset> fromString(std::string_view text);

    Case value() const { return value_; }
    std::string_view rawValue() const { return rawValues.rawValue(value_); }
    // The hyphenated form user-facing text uses ("all-ane").
    std::string_view identifier() const;
    // None for the default preset.
    std::optional<platform::ComputeUnits> computeUnits() const;

    friend bool operator==(TtsComputeUnitPreset, TtsComputeUnitPreset) = default;

private:
    Case value_;
};

} // namespace zerrant

template <>
struct std::hash<zerrant::TtsComputeUnitPreset> {
    std::size_t operator()(zerrant::TtsComputeUnitPreset preset) const noexcept
    {
        return std::hash<std::string_view>{}(preset.rawValue());
    }
};
