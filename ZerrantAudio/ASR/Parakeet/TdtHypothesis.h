#pragma once

#include "ZerrantAudio/ASR/Parakeet/TdtDecoderState.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant {

// The result of one decoding call. The four per-token arrays have the same
// length; timestamps are global encoder frames, durations in frames.
struct TdtHypothesis {
    float score = 0;
    std::vector<int64_t> ySequence;
    // The state as the call found it; its tensors are shared, so they show the
    // latest step. Continue from the call's in-out state, not from this.
    std::optional<TdtDecoderState> decState;
    std::vector<int64_t> timestamps;
    std::vector<int64_t> tokenDurations;
    std::vector<float> tokenConfidences;
    // Last token fed to the prediction network during the call, kept or not.
    std::optional<int64_t> lastToken;
};

} // namespace zerrant
