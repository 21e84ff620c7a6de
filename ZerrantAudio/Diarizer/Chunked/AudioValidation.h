#pragma once

#include "ZerrantAudio/Diarizer/AudioValidationResult.h"

#include <span>

namespace zerrant {

// Checks of 16 kHz mono audio before diarization and of an embedding before
// it is used. Stateless.
struct AudioValidation {
    // Too short (under 1 s), empty and too quiet (RMS under 0.01), in that order.
    static AudioValidationResult validateAudio(std::span<const float> samples);
    // Not empty, finite, L2 norm above 0.1.
    static bool validateEmbedding(std::span<const float> embedding);
    // 0 for no samples.
    static float rootMeanSquare(std::span<const float> samples);
};

} // namespace zerrant
