#pragma once

#include "ZerrantAudio/Models/SortformerConfig.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant {

// The Sortformer memory carried from chunk to chunk: the speaker cache, the
// FIFO of the newest frames (embeddings frame-major, preEncoderDims values a
// frame; probabilities numSpeakers a frame) and the mean embedding of silence.
struct SortformerStreamingState {
    std::vector<float> spkcache;
    int64_t spkcacheLength = 0;
    // Absent until the cache first overflows.
    std::optional<std::vector<float>> spkcachePreds;
    std::vector<float> fifo;
    int64_t fifoLength = 0;
    std::optional<std::vector<float>> fifoPreds;
    std::vector<float> meanSilenceEmbedding;
    int64_t silenceFrameCount = 0;

    SortformerStreamingState() = default;
    // Empty, with room for a full cache plus one update period and a full
    // FIFO plus one chunk.
    explicit SortformerStreamingState(const SortformerConfig& config);

    // Empty again; the silence embedding keeps its width, as zeros.
    void clear();

    bool operator==(const SortformerStreamingState&) const = default;
};

} // namespace zerrant
