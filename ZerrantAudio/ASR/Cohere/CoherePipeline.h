#pragma once

#include "ZerrantAudio/ASR/Cohere/CohereAsrConfig.h"
#include "ZerrantAudio/ASR/Cohere/CohereDecoderVariant.h"
#include "ZerrantAudio/ASR/Cohere/CohereLoadedModels.h"
#include "ZerrantAudio/ASR/Cohere/CohereMelSpectrogram.h"
#include "ZerrantAudio/ASR/Cohere/CohereTranscriptionResult.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace zerrant {

// The Cohere Transcribe recogniser: log-mel features, one encoder pass per
// 35 s window and greedy decoding with the key/value cache kept outside the
// decoder, from a ten-token prompt naming the language. Models come from
// folders the caller names, in a LoadedModels the caller passes to each
// call. One call at a time runs on a pipeline (a mutex); predictions run on
// the caller's thread. Errors: CohereAsrError, and the platform's model and
// file errors unchanged.
class CoherePipeline {
public:
    using DecoderVariant = CohereDecoderVariant;
    using LoadedModels = CohereLoadedModels;
    using TranscriptionResult = CohereTranscriptionResult;

    // Throws CohereAsrError::invalidInput for no extractor or one with fewer
    // than 128 mel bands (the encoder's input rows).
    explicit CoherePipeline(std::shared_ptr<const CohereMelSpectrogram> mel);

    const CohereMelSpectrogram& melExtractor() const { return *mel_; }

    // "cohere_encoder.mlmodelc" of encoderDir, the variant's decoder of
    // decoderDir and "vocab.json" of vocabDir (the folders may be one).
    static LoadedModels loadModels(const std::filesystem::path& encoderDir, const std::filesystem::path& decoderDir,
        const std::filesystem::path& vocabDir, DecoderVariant variant, platform::ComputeUnits computeUnits);

    // 16 kHz samples; at most the first 35 s are transcribed. A budget of N
    // (0 or more) gives at most min(N + 1, 99) tokens.
    TranscriptionResult transcribe(std::span<const float> audio, const LoadedModels& models, CohereAsrConfig::Language language,
        int maxNewTokens, float repetitionPenalty, int noRepeatNgram) const;
    // Audio of any length, in 35 s windows 30 s apart whose tokens are merged
    // over their overlap.
    TranscriptionResult transcribeLong(std::span<const float> audio, const LoadedModels& models,
        CohereAsrConfig::Language language, int maxNewTokens, float repetitionPenalty, int noRepeatNgram) const;

    // 3500-frame features (at least 128 rows) → the encoder's "hidden_states"
    // and the count of its positions that carry audio.
    std::pair<platform::MultiArray, int64_t> encode(const std::vector<std::vector<float>>& mel, int64_t validFrames,
        const platform::CompiledModel& encoder) const;
    // The generated ids, without the prompt and the end token.
    std::vector<int64_t> decode(const platform::MultiArray& encoderHiddenStates, int64_t encoderLength,
        CohereAsrConfig::Language language, const platform::CompiledModel& decoder, bool fullLengthMask, int maxNewTokens,
        float repetitionPenalty, int noRepeatNgram) const;

private:
    TranscriptionResult transcribeWindow(std::span<const float> audio, const LoadedModels& models,
        CohereAsrConfig::Language language, int maxNewTokens, float repetitionPenalty, int noRepeatNgram,
        double& encoderSeconds, double& decoderSeconds) const;
    std::pair<platform::MultiArray, int64_t> encodeUnlocked(const std::vector<std::vector<float>>& mel, int64_t validFrames,
        const platform::CompiledModel& encoder) const;
    std::vector<int64_t> decodeUnlocked(const platform::MultiArray& encoderHiddenStates, int64_t encoderLength,
        CohereAsrConfig::Language language, const platform::CompiledModel& decoder, bool fullLengthMask, int maxNewTokens,
        float repetitionPenalty, int noRepeatNgram) const;

    std::shared_ptr<const CohereMelSpectrogram> mel_;
    mutable std::mutex mutex_;
};

} // namespace zerrant
