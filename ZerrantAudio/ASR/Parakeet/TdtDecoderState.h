#pragma once

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <optional>

namespace zerrant {

// The prediction network's recurrent state and what one decoding call hands
// to the next. Copies share the two tensors: the decoder writes them in
// place through output backings.
struct TdtDecoderState {
    static constexpr int64_t hiddenSize = 640;

    // Zeroed aligned tensors [decoderLayers, 1, 640]. A state that cannot be
    // allocated throws ASRError::processingFailed("Failed to allocate decoder
    // state: …") so the caller's call fails instead of the process.
    explicit TdtDecoderState(int64_t decoderLayers);

    // Zeroes both tensors in place (backings stay valid) and clears the rest.
    void reset();
    // Takes "h_out" and "c_out" as the new tensors when they are arrays.
    void update(const platform::FeatureProvider& prediction);

    platform::MultiArray hiddenState;
    platform::MultiArray cellState;
    std::optional<int64_t> lastToken;
    std::optional<platform::MultiArray> predictorOutput;
    std::optional<int64_t> timeJump;
};

} // namespace zerrant
