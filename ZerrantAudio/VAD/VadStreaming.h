#pragma once

#include "ZerrantAudio/VAD/VadTypes.h"

#include <cstdint>
#include <optional>

namespace zerrant {

// One live stream's state, carried by the caller from chunk to chunk.
struct VadStreamState {
    VadState modelState;
    bool triggered = false;
    std::optional<int64_t> tempEndSample; // where a pending silence began
    int64_t processedSamples = 0;
    bool operator==(const VadStreamState&) const = default;
};

inline VadStreamState makeStreamState() { return {}; }

struct VadStreamEvent {
    enum class Kind {
        speechStart,
        speechEnd
    };
    Kind kind = Kind::speechStart;
    int64_t sampleIndex = 0;
    std::optional<double> time;
    bool operator==(const VadStreamEvent&) const = default;
};

struct VadStreamResult {
    VadStreamState state;
    std::optional<VadStreamEvent> event;
    float probability = 0;
};

// The start/end decision for one chunk of `chunkLength` samples with
// probability p (the model's state is the caller's): speech at or above T
// opens, a silence below N lasting minSilence closes; between them nothing
// changes. Times are rounded half away from zero to `timeResolution` places.
VadStreamResult decideStreamingChunk(const VadStreamState& state, float probability, int64_t chunkLength,
    float speechThreshold, float silenceThreshold, int64_t padSamples, int64_t minSilenceSamples, bool returnSeconds,
    int timeResolution);

} // namespace zerrant
