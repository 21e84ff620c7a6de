#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Diarizer/DiarizerWindow.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zerrant {

// Runs the chunked diarizer's embedding model ("waveform" [3, 160000],
// "mask" [3, frames] → "embedding", 256 values per row) on one window of
// 16 kHz audio, once per frame mask. Only batch row 0 is used. No state
// between calls and no lock: one caller at a time.
struct EmbeddingExtractor {
    static constexpr int64_t windowSamples = platform::DiarizerWindow::kSamples;
    static constexpr int64_t halfWindowSamples = windowSamples / 2;
    static constexpr int64_t embeddingSize = 256;
    static constexpr int64_t batchSize = 3;

    platform::CompiledModel wespeakerModel;
    AppLogger logger;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;

    explicit EmbeddingExtractor(platform::CompiledModel embeddingModel);

    // One embedding per mask, in order. Audio shorter than the window is
    // repeated to fill it, and the first V mask values with it, V being the
    // frames that cover real audio. A mask whose sum is below the threshold
    // (or an empty one under a positive threshold) gets 256 zeros and no
    // model run, as does a run without an "embedding" output. Throws the
    // runtime's prediction error, memoryAllocationFailed, and
    // processingFailed for masks of unequal length or an output with fewer
    // than 256 values in row 0.
    std::vector<std::vector<float>> getEmbeddings(std::span<const float> audio,
        const std::vector<std::vector<float>>& masks, float minActivityThreshold) const;

    // The 256 values of batch row `row`, widened to float; processingFailed
    // when the row holds fewer.
    static std::vector<float> embeddingRow(const platform::MultiArray& output, int64_t row);

    // Repeats storage[0, filled) until `length` values are set.
    static void repeatToFill(float* storage, int64_t filled, int64_t length);
};

} // namespace zerrant
