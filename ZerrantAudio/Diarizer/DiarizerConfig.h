/*
 * Keeps each default in its member initialiser, so defaultConfig() is just an empty-braced object.
 * Equality compares all fields, and a NaN in one makes a config unequal even to itself.
 */
#pragma once

#include <cstdint>

namespace zerrant {

// Settings of the chunked diarizer.
struct DiarizerConfig {
    float clusteringThreshold = 0.7F;
    float minSpeechDuration = 1.0F;
    float minEmbeddingUpdateDuration = 2.0F;
    float minSilenceGap = 0.5F;
    int64_t numClusters = -1;
    float minActiveFramesCount = 10.0F;
    bool debugMode = false;
    float chunkDuration = 10.0F;
    float chunkOverlap = 0.0F;

    static DiarizerConfig defaultConfig() { return {}; }

    bool operator==(const DiarizerConfig&) const = default;
};

} // namespace zerrant
