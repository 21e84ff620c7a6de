#pragma once

#include "ZerrantAudio/ASR/Streaming/NemotronChunkSize.h"
#include "ZerrantAudio/ASR/Streaming/NemotronStreamingConfig.h"
#include "ZerrantAudio/ASR/Streaming/StreamingAsrManager.h"
#include "ZerrantAudio/ASR/Streaming/StreamingAudioInbox.h"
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

namespace zerrant {

struct NemotronModels;
struct NemotronStreamStates;

// The streaming recogniser over the Nemotron cache-aware transducer:
// preprocessor, encoder with its caches and a mel cache carried from chunk to
// chunk, and a greedy prediction/joint loop of its own. Consecutive chunks of
// config().chunkSamples() do not overlap. Errors: ASRError and the models' own.
class StreamingNemotronAsrManager : public StreamingAsrManager {
public:
    explicit StreamingNemotronAsrManager(platform::ModelConfiguration configuration = {},
        std::optional<NemotronChunkSize> chunkSize = std::nullopt);
    ~StreamingNemotronAsrManager() override;

    // "Nemotron 0.6B (<config chunk ms>ms)".
    std::string displayName() const override;
    void loadModels() override;
    // The model set of `folder`; metadata.json, when present, replaces the
    // configuration. All or nothing: on any failure the engine keeps what it had.
    void loadModels(const std::filesystem::path& folder);
    // The set below root (by default the models root) in the chunk size's
    // repository folder (1120 ms without one), downloaded first when
    // "encoder/encoder_int8.mlmodelc" is not there.
    void loadModels(const std::optional<std::filesystem::path>& root,
        const std::optional<platform::ModelConfiguration>& configuration, const DownloadUtils::ProgressHandler& progress = {});
    // Fresh encoder caches (length 1), no mel cache, zero prediction state,
    // last token the blank.
    void resetStates();

    void appendAudio(const platform::AudioBuffer& buffer) override;
    void processBufferedAudio() override;
    // Throws ASRError::notInitialized, appending nothing, without models;
    // otherwise appendAudio and the chunk loop; always "".
    std::string process(const platform::AudioBuffer& buffer);
    std::string finish() override;
    void reset() override;
    void cleanup() override;
    void setPartialCallback(TranscriptCallback callback) override;
    std::string currentTranscript() const override;

    NemotronStreamingConfig config() const;
    void setConfig(NemotronStreamingConfig config);
    platform::ModelConfiguration mlConfiguration() const;
    void setMlConfiguration(platform::ModelConfiguration configuration);
    std::optional<NemotronChunkSize> requestedChunkSize() const { return requestedChunkSize_; }
    int64_t processedChunks() const { return processedChunks_.load(); }
    int64_t pendingSampleCount() const { return inbox_.count(); }
    // The prediction network's last token (the blank after a state reset); waits for recognition.
    int32_t lastToken() const;
    // The encoder's cache length (1 after a state reset); nothing without models.
    std::optional<int64_t> encoderCacheLength() const;

private:
    void processChunk(std::span<const float> chunk);
    void runChunkLoop();
    void resetStatesLocked();
    bool modelsLoaded() const;

    const AppLogger logger_{"NemotronStreaming"};
    const std::optional<NemotronChunkSize> requestedChunkSize_;
    StreamingAudioInbox inbox_;
    StreamingTranscript transcript_;

    mutable std::mutex recognitionMutex_;
    std::unique_ptr<NemotronModels> loaded_;
    std::unique_ptr<NemotronStreamStates> states_;
    std::atomic<int64_t> processedChunks_{0};

    // Configuration values, never held long.
    mutable std::mutex settingsMutex_;
    NemotronStreamingConfig config_;
    platform::ModelConfiguration mlConfiguration_;
};

} // namespace zerrant
