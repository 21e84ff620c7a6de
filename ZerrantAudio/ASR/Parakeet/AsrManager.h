#pragma once

#include "ZerrantAudio/ASR/ASRConfig.h"
#include "ZerrantAudio/ASR/ASRResult.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"
#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderState.h"
#include "ZerrantAudio/ASR/Parakeet/TdtHypothesis.h"
#include "ZerrantAudio/ASR/TokenTiming.h"
#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Shared/ProgressEmitter.h"
#include "ZerrantAudio/Text/Language.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/PredictionOptions.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zerrant {

// The Parakeet TDT transcriber: one window (240000 samples) in one pass,
// longer audio through the chunk processor.
// Held by std::shared_ptr. Thread-safe: the mutex guards the fields only; a
// window pass holds its own reference to the loaded set, so cleanup() or
// initialize() on another thread never frees models a pass is using.
class AsrManager {
public:
    // What one window pass decoded, and the encoder's valid frame count.
    struct WindowResult {
        TdtHypothesis hypothesis;
        int64_t encoderSequenceLength = 0;
    };

    // Pre-warms the shared array cache with the window, length and
    // decoder-state shapes and opens the first progress session.
    explicit AsrManager(ASRConfig config = ASRConfig::defaultConfig(), std::optional<AsrModels> models = std::nullopt);
    static std::shared_ptr<AsrManager> make(ASRConfig config = ASRConfig::defaultConfig(),
        std::optional<AsrModels> models = std::nullopt);

    AsrManager(const AsrManager&) = delete;
    AsrManager& operator=(const AsrManager&) = delete;

    const ASRConfig& config() const { return config_; }
    // 1 with the tdtCtc110m set loaded, else 2.
    int decoderLayerCount() const;
    // Empty output backings; shared by every preprocessor and encoder prediction.
    const platform::PredictionOptions& predictionOptions() const { return predictionOptions_; }
    // The open progress stream, or a new session's.
    ProgressEmitter::Stream transcriptionProgressStream();
    bool isAvailable() const;

    // Takes the set's models and vocabulary; never checks them.
    void initialize(AsrModels models);
    // Drops the models (not the vocabulary) and empties the shared array cache.
    void cleanup();
    void clearArrayCache();

    // "audio_signal" [1, n] from the shared array cache (the caller hands it
    // back) and "audio_length" [1] = actualLength or n.
    platform::DictionaryFeatureProvider preparePreprocessorInput(std::span<const float> samples,
        std::optional<int64_t> actualLength) const;

    // The loaded set, shared with every pass using it; null when none.
    std::shared_ptr<const AsrModels> asrModels() const { return loaded(); }
    // The last loaded set's vocabulary (kept after cleanup()).
    std::shared_ptr<const AsrVocabulary> vocabulary() const;

    // 16 kHz mono samples, at least 0.3 s. Up to one window: the caller's
    // state is continued and left as the decoder leaves it. Longer audio
    // goes to the chunk processor, which leaves the state alone, in a
    // progress session that completes or fails with the call.
    ASRResult transcribe(std::span<const float> samples, TdtDecoderState& decoderState,
        std::optional<Language> language = std::nullopt);
    // Converted to 16 kHz mono first; conversion errors pass unchanged.
    ASRResult transcribe(const platform::AudioBuffer& buffer, TdtDecoderState& decoderState,
        std::optional<Language> language = std::nullopt);
    // With streaming on, a file estimated at more than streamingThreshold
    // samples is read from disk (transcribeDiskBacked); others are read whole.
    ASRResult transcribe(const std::filesystem::path& file, TdtDecoderState& decoderState,
        std::optional<Language> language = std::nullopt);
    // The file converted into a temporary file read window by window, always
    // through the chunk processor; the state is not used. The temporary file
    // is gone when the call returns or throws.
    ASRResult transcribeDiskBacked(const std::filesystem::path& file, TdtDecoderState& decoderState,
        std::optional<Language> language = std::nullopt);

    // One window through preprocessor, encoder and decoder. The array taken
    // from the shared cache goes back on every path. Frames to decode:
    // actualAudioFrames, else ceil(real length / 1280).
    WindowResult runInference(std::span<const float> samples, std::optional<int64_t> actualLength,
        std::optional<int64_t> actualAudioFrames, TdtDecoderState& decoderState, int64_t contextFrameAdjustment,
        bool isLastChunk, int64_t globalFrameOffset, std::optional<Language> language = std::nullopt,
        std::optional<int64_t> minEmitGlobalFrame = std::nullopt, std::optional<int64_t> startFrameOverride = std::nullopt);

    // The result of decoded tokens (ids, global frames, confidences,
    // durations in frames) over `sampleCount` samples: text, timings and
    // confidence from `vocabulary`, the processing time since `start`.
    ASRResult tokensResult(std::span<const int64_t> tokenIds, std::span<const int64_t> frames,
        std::span<const float> confidences, std::span<const int64_t> durations, int64_t sampleCount,
        std::chrono::steady_clock::time_point start, const AsrVocabulary& vocabulary) const;

    // The pieces of the known ids joined, "▁" as a blank, trimmed of blanks.
    std::string tokensToText(std::span<const int64_t> tokenIds) const;

    // Tokens that a window and the next both emit at their seam; one copy
    // is dropped when they meet.
    static constexpr std::array<int, 3> boundaryTokenIds{7883, 7952, 7948};

    // The encoder's inputs: every input `model` declares (optional ones too),
    // taken from `primary` (the preprocessor's output) or else from `fallback`
    // (the preprocessor's input). When `primary` carries them all, the result
    // holds exactly `primary`'s features. Values share storage with the
    // providers'. Throws ASRError::processingFailed("Missing required encoder
    // input: <name>. Available inputs: <sorted primary names>, fallback
    // inputs: <sorted fallback names>") when neither has one.
    static platform::DictionaryFeatureProvider prepareEncoderInput(const platform::CompiledModel& model,
        const platform::FeatureProvider& primary, const platform::FeatureProvider& fallback);

    // One timing per decoded token, sorted by frame (equal frames keep their
    // order); start = frame × 0.08 s. A token with a duration of at least 1
    // ends `duration` frames later; otherwise at the later of the next
    // token's start and its own start + 0.08 s, the last at start + 0.08 s.
    // Empty `durations` means none were given. Empty when there are no
    // tokens or the frames or confidences are not exactly as many; a shorter
    // non-empty `durations` keeps that many leading tokens.
    static std::vector<TokenTiming> createTokenTimings(std::span<const int> tokenIds, std::span<const int> frameIndices,
        std::span<const float> confidences, std::span<const int> durations,
        const AsrVocabulary& vocabulary);

    // The token's piece with every "▁" as a blank, untrimmed; "token_<id>"
    // when the vocabulary lacks it.
    static std::string tokenText(int tokenId, const AsrVocabulary& vocabulary);

    // 0.1 for an empty text; else the mean of exactly `tokenCount`
    // confidences, within 0.1 to 1.0 (a NaN mean counts as 0.1); else 0.5
    // with a warning.
    static float calculateConfidence(int64_t tokenCount, bool isEmpty, std::span<const float> tokenConfidences);

    // The new window's tokens without the head that repeats what was
    // accepted, and how many leading tokens went: a boundary token shared at
    // the seam, then the longest exact suffix-prefix overlap of at most
    // `maxOverlap`, or else the first run of two or more of the last 15
    // accepted tokens that starts before `boundarySearchFrames` in the new
    // window (dropped with everything before it).
    static std::pair<std::vector<int>, int64_t> mergeChunkTokens(std::span<const int> previous,
        std::span<const int> current, int64_t maxOverlap, int64_t boundarySearchFrames);

    // With padding asked, zeros up to the next multiple of 1280 samples unless
    // that passes one window (240000); the samples and their count.
    static std::pair<std::vector<float>, int64_t> padAudio(std::vector<float> samples, bool toMultipleOf1280);

private:
    // The models one pass works with, taken under the lock; null when none
    // are loaded.
    std::shared_ptr<const AsrModels> loaded() const;
    static bool isAvailable(const AsrModels* models);

    // Audio through the chunk processor; `release` runs once it is done
    // with the source, before the session of audio longer than one window
    // completes or fails.
    ASRResult transcribeLong(const AudioSampleSource& source, int64_t totalSamples,
        std::chrono::steady_clock::time_point start, std::optional<Language> language,
        const std::function<void()>& release = {});
    // Progress of long transcriptions, clamped to 0 … 1, while a session is open.
    void reportProgress(double fraction);


    AppLogger logger_{"ASR"};
    const ASRConfig config_;
    AudioConverter audioConverter_;
    const platform::PredictionOptions predictionOptions_;
    ProgressEmitter progressEmitter_;

    mutable std::mutex mutex_;
    std::shared_ptr<const AsrModels> models_;
    // The last set's vocabulary, which tokensToText keeps using after cleanup().
    std::shared_ptr<const AsrVocabulary> vocabulary_ = std::make_shared<AsrVocabulary>();
};

} // namespace zerrant
