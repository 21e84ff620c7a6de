#pragma once

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"
#include "ZerrantAudio/VAD/VadSegmentation.h"
#include "ZerrantAudio/VAD/VadStreaming.h"
#include "ZerrantAudio/VAD/VadTypes.h"

#include "Platform/ML/CompiledModel.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

// The neural voice activity detector: a recurrent network run over 16 kHz
// mono audio in chunks of 4096 samples, each with the 64 samples before it.
// The recurrent state goes back to the caller, so one manager serves many
// streams. Calls run one at a time (one lock per manager).
class VadManager {
public:
    static constexpr int64_t sampleRate = 16000;
    static constexpr int64_t chunkSize = 4096;
    static constexpr int64_t contextSize = 64;

    // Around a model the caller loaded; nothing is downloaded.
    VadManager(VadConfig config, platform::CompiledModel model);
    // Loads the model from <base>/Models (base: <Application Support>/ZerrantAudio
    // when absent), downloading what the cache lacks.
    static VadManager load(VadConfig config, std::optional<std::filesystem::path> modelDirectory = std::nullopt,
        const std::function<void(const DownloadUtils::DownloadProgress&)>& progress = {});

    bool isAvailable() const;
    const VadConfig& currentConfig() const { return config_; }

    // One result per chunk of 4096 samples (the last one extended with
    // copies of its last sample); none for no samples.
    std::vector<VadResult> processAudioSamples(std::span<const float> samples);
    std::vector<VadResult> processAudioFile(const std::filesystem::path& file);
    std::vector<VadResult> processAudioBuffer(const platform::AudioBuffer& buffer);
    // One chunk (cut or extended to 4096 samples) from a state, the initial one when absent.
    VadResult processChunk(std::span<const float> chunk, const std::optional<VadState>& inputState = std::nullopt);

    std::vector<VadSegment> segmentSpeech(std::span<const float> samples, const VadSegmentationConfig& config);
    std::vector<std::vector<float>> segmentSpeechAudio(std::span<const float> samples,
        const VadSegmentationConfig& config);

    // The chunk's probability and, when it changes the speech status, one
    // event. A failed call leaves the caller's state as it was.
    VadStreamResult processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
        const VadSegmentationConfig& config, bool returnSeconds = false, int timeResolution = 1);

    VadManager(VadManager&& other) noexcept
        : logger_(other.logger_)
        , config_(other.config_)
        , vadModel_(std::move(other.vadModel_))
    {
    }

private:
    VadManager(VadConfig config, platform::CompiledModel model, bool provided);
    VadResult processChunkLocked(std::span<const float> chunk, const std::optional<VadState>& inputState);
    std::vector<VadResult> processSamplesInChunks(std::span<const float> samples);
    // One prediction; any failure is VadError::modelProcessingFailed.
    VadResult runModel(const std::vector<float>& chunk, const VadState& state);

    AppLogger logger_{"VadManager"};
    VadConfig config_;
    AudioConverter audioConverter_;
    ANEMemoryOptimizer memoryOptimizer_;
    std::optional<platform::CompiledModel> vadModel_;
    std::mutex mutex_;
};

} // namespace zerrant
