#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieConstants.h"

#include <cstdint>
#include <optional>

namespace zerrant {

// Per-call choices of a synthesis; the defaults are MagpieConstants'.
struct MagpieSynthesisOptions {
    float temperature = MagpieConstants::defaultTemperature;
    int64_t topK = MagpieConstants::defaultTopK;
    int64_t maxSteps = MagpieConstants::defaultMaxSteps;
    int64_t minFrames = MagpieConstants::defaultMinFrames;
    float cfgScale = MagpieConstants::defaultCfgScale;
    // Absent: the sampler seeds itself from the system's random source.
    std::optional<uint64_t> seed;
    bool peakNormalize = true;
    bool allowIpaOverride = true;

    static const MagpieSynthesisOptions& defaultOptions()
    {
        static const MagpieSynthesisOptions value;
        return value;
    }

    friend bool operator==(const MagpieSynthesisOptions&, const MagpieSynthesisOptions&) = default;
};

} // namespace zerrant
