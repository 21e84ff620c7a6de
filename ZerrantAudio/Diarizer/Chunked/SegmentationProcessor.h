#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"

#include "Platform/ML/CompiledModel.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zerrant {

// Runs the chunked diarizer's segmentation model on one chunk and turns its
// powerset scores into the activity of three local speakers. No mutable
// state: each call builds its own arrays.
struct SegmentationProcessor {
    // [batch][frame][speaker], each value 1 (active) or 0; one batch row.
    using SpeakerActivity = std::vector<std::vector<std::vector<float>>>;

    static constexpr int64_t speakers = 3;
    static constexpr int64_t classes = 7;

    AppLogger logger;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;

    SegmentationProcessor();

    // The first min(chunkSize, samples) samples, zero-padded to chunkSize,
    // go to "audio" [1, 1, chunkSize]. Throws the runtime's prediction error,
    // DiarizerError::memoryAllocationFailed, and processingFailed for a
    // chunkSize below 1, a missing "segments" array, or one that is not
    // [batch, frames, 7].
    SpeakerActivity getSegments(std::span<const float> audioChunk, const platform::CompiledModel& segmentationModel,
        int64_t chunkSize) const;

    // `scores` holds frames × 7 values of one row, row-major. The best class
    // wins (ties to the lowest index; a NaN never wins, so an all-NaN frame is
    // silent).
    static std::vector<std::vector<float>> powersetToSpeakers(std::span<const float> scores, int64_t frames);
};

} // namespace zerrant
