#pragma once

#include "ZerrantAudio/Models/SortformerConfig.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

// Walks the log-mel features of a whole recording chunk by chunk. Counts are
// in mel frames; a chunk is only handed out with its full right context.
struct SortformerFeatureLoader {
    struct Chunk {
        std::vector<float> features;
        int64_t length = 0;
        int64_t leftOffset = 0;
        int64_t rightOffset = 0;
    };

    int64_t numChunks = 0;
    int64_t lc = 0;
    int64_t rc = 0;
    int64_t chunkLen = 0;
    int64_t melFeatures = 0;
    std::vector<float> featSeq;
    int64_t featLength = 0;
    int64_t featSeqLength = 0;
    int64_t startFeat = 0;
    int64_t endFeat = 0;

    // `audio` is 16 kHz mono.
    SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio);

    // Nothing once the features are used up.
    std::optional<Chunk> nextChunk();
};

} // namespace zerrant
