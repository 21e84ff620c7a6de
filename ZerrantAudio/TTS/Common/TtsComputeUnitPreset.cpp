/*
 * Converts compute-unit presets between the enum, its raw names, user-typed text and the
 * platform's compute units. Two separate spellings exist: raw values such as "allAne" go through
 * fromRawValue, hyphenated identifiers such as "all-ane" through fromString.
 */
#include "ZerrantAudio/TTS/Common/TtsComputeUnitPreset.h"

#include "Platform/Text/TextCase.h"

#include <string>

namespace zerrant {

// Listed in the order the enumerators are declared.
std::array<TtsComputeUnitPreset, 4> TtsComputeUnitPreset::allCases()
{
    return {Case::defaultPreset, Case::allAne, Case::cpuAndGpu, Case::cpuOnly};
}

std::optional<TtsComputeUnitPreset> TtsComputeUnitPreset::fromRawValue(std::string_view raw)
{
    if (auto value = rawValues.fromRawValue(raw))
        return TtsComputeUnitPreset(*value);
    return std::nullopt;
}

std::optional<TtsComputeUnitPreset> TtsComputeUnitPreset::fromString(std::string_view text)
{
    struct Accepted {
        std::string_view text;
        Case value;
    };
    // Entries must be lower case, as the input is lower-cased before comparing: "GPU" becomes
    // "gpu" and gives cpuAndGpu, while " gpu" with its blank matches nothing.
    static constexpr Accepted accepted[] = {
        {"default", Case::defaultPreset},
        {"all-ane", Case::allAne},
        {"ane", Case::allAne},
        {"neural-engine", Case::allAne},
        {"cpu-and-gpu", Case::cpuAndGpu},
        {"cpuandgpu", Case::cpuAndGpu},
        {"gpu", Case::cpuAndGpu},
        {"cpu-only", Case::cpuOnly},
        {"cpu", Case::cpuOnly},
        {"cpuonly", Case::cpuOnly},
    };
    const std::string lower = platform::lowercased(text);
    for (const auto& entry : accepted)
        if (lower == entry.text)
            return TtsComputeUnitPreset(entry.value);
    return std::nullopt;
}

// Every identifier returned here is also accepted by fromString, so the two must change together.
std::string_view TtsComputeUnitPreset::identifier() const
{
    switch (value_) {
    case Case::defaultPreset:
        return "default";
    case Case::allAne:
        return "all-ane";
    case Case::cpuAndGpu:
        return "cpu-and-gpu";
    case Case::cpuOnly:
        return "cpu-only";
    }
    return {};
}

// An empty result tells the caller to keep its own configuration.
std::optional<platform::ComputeUnits> TtsComputeUnitPreset::computeUnits() const
{
    switch (value_) {
    case Case::defaultPreset:
        return std::nullopt;
    case Case::allAne:
        return platform::ComputeUnits::cpuAndNeuralEngine;
    case Case::cpuAndGpu:
        return platform::ComputeUnits::cpuAndGPU;
    case Case::cpuOnly:
        return platform::ComputeUnits::cpuOnly;
    }
    return std::nullopt;
}

} // namespace zerrant
