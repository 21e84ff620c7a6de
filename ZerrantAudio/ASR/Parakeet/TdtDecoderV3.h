#pragma once

#include "ZerrantAudio/ASR/ASRConfig.h"
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderState.h"
#include "ZerrantAudio/ASR/Parakeet/TdtHypothesis.h"
#include "ZerrantAudio/ASR/TdtConfig.h"
#include "ZerrantAudio/Text/Language.h"

#include "Platform/ML/CompiledModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zerrant {

// Greedy token-and-duration decoding of one window's encoder output with a
// prediction network ("targets", "target_length", "h_in", "c_in" →
// "decoder", "h_out", "c_out") and a joint network ("encoder_step",
// "decoder_step" → "token_id", "token_prob", "duration", optionally
// "top_k_ids" and "top_k_logits"). Errors are ASRError::processingFailed,
// the models' own errors and platform::CancellationError; nothing partial is
// returned. A decoder holds no mutable state: calls may run at once on
// different decoder states.
class TdtDecoderV3 {
public:
    using Vocabulary = std::unordered_map<int64_t, std::string>;

    // The version 2 models use the blank id 1024.
    static constexpr int64_t version2BlankId = 1024;
    // Tokens after which the cached projection is dropped.
    static constexpr int64_t projectionResetTokens[3] = {7883, 7952, 7948};
    // Where a carried time jump of 0 with no context adjustment starts.
    static constexpr int64_t restartFrame = 25;

    TdtDecoderV3(TdtConfig config, int64_t encoderHiddenSize);
    // The decoder settings and encoder width of a transcriber's settings.
    explicit TdtDecoderV3(const ASRConfig& config)
        : TdtDecoderV3(config.tdtConfig, config.encoderHiddenSize)
    {
    }

    const TdtConfig& config() const { return config_; }
    int64_t encoderHiddenSize() const { return encoderHiddenSize_; }

    // Decodes frames [start, min(actualAudioFrames, encoderSequenceLength))
    // and updates `decoderState` for the next window. Timestamps are window
    // frames plus globalFrameOffset; tokens below minEmitGlobalFrame are fed
    // but not kept. A language hint turns on the top-K script filter, which
    // needs the vocabulary. isLastChunk runs the end-of-audio flush.
    TdtHypothesis decode(const platform::MultiArray& encoderOutput, int64_t encoderSequenceLength, int64_t actualAudioFrames,
        const platform::CompiledModel& decoderModel, const platform::CompiledModel& jointModel, TdtDecoderState& decoderState,
        int64_t contextFrameAdjustment, bool isLastChunk, int64_t globalFrameOffset, std::optional<Language> language = std::nullopt,
        const Vocabulary* vocabulary = nullptr, std::optional<int64_t> minEmitGlobalFrame = std::nullopt,
        std::optional<int64_t> startFrameOverride = std::nullopt) const;

    // One prediction-network step for `token`: h_out and c_out are written
    // into the state's tensors (backed when the model declares them with the
    // state's shape); returns the "decoder" output.
    static platform::MultiArray runDecoderStep(int64_t token, TdtDecoderState& state, const platform::CompiledModel& decoderModel,
        platform::MultiArray targets, const platform::MultiArray& targetLength);

    static platform::MultiArray requireMultiArray(const platform::FeatureProvider& provider, const std::string& name,
        const std::string& message);
    static int64_t mapDurationBin(int64_t index, const std::vector<int>& bins);

private:
    TdtConfig config_;
    int64_t encoderHiddenSize_;
};

} // namespace zerrant
