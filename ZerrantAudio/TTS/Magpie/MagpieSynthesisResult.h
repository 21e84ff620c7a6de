/*
 * Carries the audio of one synthesis with its counters and stage times.
 */
#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieSynthesisTimings.h"

#include <cstdint>
#include <vector>

namespace zerrant {

struct MagpieSynthesisResult {
    std::vector<float> samples;
    int64_t sampleRate = 0;
    int64_t codeCount = 0;
    // For chunked text this reflects the last chunk alone.
    bool finishedOnEos = false;
    MagpieSynthesisTimings timings;

    // 0 when sampleRate is below 1.
    double durationSeconds() const
    {
        // 44100 samples at a rate of 22050 give 2.0 seconds.
        return sampleRate < 1 ? 0.0 : static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
    }
};

} // namespace zerrant
