#pragma once

#include "ZerrantAudio/ASR/CTC/CtcZhCnModels.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"

#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zerrant {

// The Mandarin transcriber: up to maxAudioSamples of mono audio through
// preprocessor, encoder and CTC decoder, then greedy CTC decoding into
// plain text. Held by std::shared_ptr. Thread-safe: the mutex guards the
// loaded set only and is never held during a prediction, so transcriptions
// on several threads run at once.
class CtcZhCnManager {
public:
    static constexpr int64_t defaultMaxAudioSamples = 240000; // 15 s
    static constexpr int64_t defaultSampleRate = 16000;

    // Throws std::invalid_argument for a maxAudioSamples or sampleRate of 0
    // or less, or a maxAudioSamples that "audio_length" (int32) cannot hold.
    CtcZhCnManager(CtcZhCnModels models, int64_t maxAudioSamples, int64_t sampleRate);
    CtcZhCnManager(const CtcZhCnManager&) = delete;
    CtcZhCnManager& operator=(const CtcZhCnManager&) = delete;

    // CtcZhCnModels::downloadAndLoad from the default folder with the
    // chosen encoder, then a manager for 240000 samples at 16 kHz.
    static std::shared_ptr<CtcZhCnManager> load(bool useInt8Encoder = true,
        const std::optional<platform::ModelConfiguration>& configuration = std::nullopt,
        const DownloadUtils::ProgressHandler& progress = {});

    CtcZhCnModels models() const;
    int64_t maxAudioSamples() const { return maxAudioSamples_; }
    int64_t sampleRate() const { return sampleRate_; }

    // Samples at sampleRate(); `length` (default: the sample count) is how
    // many are valid, and is trusted beyond the samples given (zeros count
    // as audio). A length above maxAudioSamples() or below 0 throws
    // ASRError::processingFailed naming it and the maximum; nothing is cut.
    std::string transcribe(std::span<const float> audio, std::optional<int64_t> length = std::nullopt) const;
    // The file converted to mono at sampleRate(); conversion errors pass unchanged.
    std::string transcribe(const std::filesystem::path& audioFile) const;

    // The steps of one transcription, in order. runPreprocessor takes exactly
    // maxAudioSamples() samples (else processingFailed) and a length of at
    // least 0, of which at most maxAudioSamples() count. Prediction errors
    // pass unchanged; a missing output throws processingFailed.
    std::pair<platform::MultiArray, platform::MultiArray> runPreprocessor(std::span<const float> audio, int64_t length) const;
    platform::MultiArray runEncoder(const platform::MultiArray& mel, const platform::MultiArray& melLength) const;
    platform::MultiArray runDecoder(const platform::MultiArray& encoderOutput) const;
    // Greedy CTC over logits [1, frames, vocabulary] of any element type and
    // layout: per frame the first highest logit (NaN never wins), blanks and
    // repeats of the previous frame's id dropped, pieces of known ids joined
    // with "▁" as a space, white space trimmed at both ends. Logits of
    // another rank, or without a batch entry, throw processingFailed.
    std::string ctcGreedyDecode(const platform::MultiArray& logits) const;

    // The first n samples, or the samples followed by zeros up to n.
    static std::vector<float> padOrTruncate(std::span<const float> audio, int64_t n);

private:
    std::shared_ptr<const CtcZhCnModels> loaded() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const CtcZhCnModels> models_;
    const int64_t maxAudioSamples_;
    const int64_t sampleRate_;
};

} // namespace zerrant
