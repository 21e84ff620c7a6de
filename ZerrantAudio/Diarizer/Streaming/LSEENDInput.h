#pragma once

#include "ZerrantAudio/Diarizer/Streaming/LSEENDMetadata.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDState.h"

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionOptions.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zerrant {

// The one input of an LS-EEND model call, refilled for every chunk: the mel
// window, the valid-frame mask and the six caches. The prediction options
// write "probs" into outputProbs and each new cache into the very array that
// fed it, so a call advances the state in place. Not guarded: refill it only
// between calls.
class LSEENDInput : public platform::FeatureProvider {
public:
    // Without a state a fresh zeroed one. Throws LSEENDError for metadata out
    // of its limits, or the allocator's error.
    explicit LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state = std::nullopt);

    std::vector<std::string> featureNames() const override;
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override;

    // Copies the mask, then the features, each only when its element count
    // is the destination's (else invalidInputSize; a feature mismatch leaves
    // the new mask in place). The warm-up is the given count, or with
    // countWarmupFromMask the mask's zero entries.
    void update(std::span<const float> features, std::span<const float> mask, int64_t warmupFrames,
        bool countWarmupFromMask = false);
    // The copies of update, one at a time.
    void setDecoderMask(std::span<const float> mask);
    void setMelFeatures(std::span<const float> features);

    void resetState() { state_.reset(); }
    const LSEENDState& state() const { return state_; }
    LSEENDState& state() { return state_; }
    // Puts another state in and binds the model's cache outputs to it.
    void setState(LSEENDState state);

    const platform::MultiArray& melFeatures() const { return melFeatures_; }
    const platform::MultiArray& decoderMask() const { return decoderMask_; }
    const platform::MultiArray& outputProbs() const { return outputProbs_; }
    const platform::PredictionOptions& predictionOptions() const { return predictionOptions_; }

    int64_t warmupFrames = 0; // leading output frames of this chunk to drop

private:
    void bindOutputs();

    LSEENDState state_;
    platform::MultiArray melFeatures_; // [1, input mel frames, nMels]
    platform::MultiArray decoderMask_; // [chunkSize]
    platform::MultiArray outputProbs_; // [1, chunkSize, maxSpeakers], aligned
    platform::PredictionOptions predictionOptions_;
};

} // namespace zerrant
