#pragma once

#include "ZerrantAudio/ASR/Streaming/StreamingAsrManager.h"
#include "ZerrantAudio/ASR/Streaming/StreamingAudioInbox.h"
#include "ZerrantAudio/ASR/Streaming/StreamingChunkSize.h"
#include "ZerrantAudio/ASR/Streaming/StreamingTranscript.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/ML/ModelConfiguration.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

class AudioMelSpectrogram;

// The streaming recogniser over the Parakeet end-of-utterance model: fixed
// overlapping windows, log-mel features, a cache-aware streaming encoder and
// greedy RNN-T decoding. An end-of-utterance token alone in window after
// window for eouDebounceMs of audio confirms the end of the utterance once
// per stream. Errors: ASRError, RnntDecoderError and the models' own.
class StreamingEouAsrManager : public StreamingAsrManager {
public:
    StreamingEouAsrManager(platform::ModelConfiguration configuration = {},
        StreamingChunkSize chunkSize = StreamingChunkSize::ms160, int64_t eouDebounceMs = 1280,
        bool debugFeatures = false);
    ~StreamingEouAsrManager() override;

    // "Parakeet EOU 120M (<window ms>ms)": 630 for the 320 ms size.
    std::string displayName() const override;
    void loadModels() override;
    // The three models and vocab.json of `folder`. All or nothing: on any
    // failure the engine keeps what it had.
    void loadModels(const std::filesystem::path& folder);
    // The models below base (by default the models root) in the chunk
    // size's repository folder, downloaded first unless all four files are there.
    void loadModels(const std::optional<std::filesystem::path>& base,
        const std::optional<platform::ModelConfiguration>& configuration, const DownloadUtils::ProgressHandler& progress = {});
    // Fresh zero encoder caches.
    void resetCaches();

    void appendAudio(const platform::AudioBuffer& buffer) override;
    // ⌊seconds × 16000⌋ zeros; a negative or non-finite duration, or one
    // too long to count, appends nothing and logs a warning.
    void appendSilence(double seconds);
    void processBufferedAudio() override;
    // appendAudio, then the window loop; always "".
    std::string process(const platform::AudioBuffer& buffer);
    std::string finish() override;
    void reset() override;
    void cleanup() override;
    void setPartialCallback(TranscriptCallback callback) override;
    void setEouCallback(TranscriptCallback callback);
    std::string currentTranscript() const override;

    // The features of every window so far as {"mel_features": [...], "count": n}.
    void dumpDebugFeatures(const std::filesystem::path& file) const;

    StreamingChunkSize chunkSize() const { return chunkSize_; }
    bool eouDetected() const { return eouDetected_; }
    int64_t eouDebounceMs() const { return eouDebounceMs_; }
    // Applies from the next window's check.
    void setEouDebounceMs(int64_t milliseconds) { eouDebounceMs_ = milliseconds; }
    platform::ModelConfiguration configuration() const;
    bool debugFeatures() const { return debugFeatures_; }
    int64_t processedChunks() const { return processedChunks_.load(); }
    int64_t totalSamplesProcessed() const { return totalSamplesProcessed_.load(); }
    int64_t pendingSampleCount() const { return inbox_.count(); }
    // The valid length of the encoder's attention cache; nothing without models.
    std::optional<int64_t> attentionCacheLength() const;

    struct Loaded;

private:
    // One window of windowSamples samples; the recognition lock is held. A
    // failure leaves every state of the stream as it was before the window.
    void processChunk(std::span<const float> window);
    void decodeWindow(std::span<const float> window);
    void runWindowLoop();
    void resetLocked();
    void resetCachesLocked();

    const AppLogger logger_{"StreamingEOU"};
    const StreamingChunkSize chunkSize_;
    const bool debugFeatures_;
    std::unique_ptr<AudioMelSpectrogram> melProcessor_;
    StreamingAudioInbox inbox_;
    StreamingTranscript transcript_;

    mutable std::mutex recognitionMutex_;
    std::unique_ptr<Loaded> loaded_;
    std::atomic<int64_t> processedChunks_{0};
    std::atomic<int64_t> totalSamplesProcessed_{0};
    std::optional<int64_t> eouFirstDetectedAt_;
    std::atomic<bool> eouDetected_{false};
    std::atomic<int64_t> eouDebounceMs_;
    std::vector<float> debugFeatureBuffer_;

    // The configuration and the end-of-utterance callback, never held long.
    mutable std::mutex settingsMutex_;
    platform::ModelConfiguration configuration_;
    std::shared_ptr<const TranscriptCallback> eouCallback_;
};

} // namespace zerrant
