#pragma once

#include "ZerrantAudio/Audio/StreamingAudioConverter.h"
#include "ZerrantAudio/Diarizer/Streaming/Diarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerModels.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerStateUpdater.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerStreamFeatures.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerStreamingState.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/SortformerConfig.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace zerrant {

// The Sortformer streaming diarizer: resamples audio to 16 kHz (one
// resampler per stream, so capture buffers join as one signal), turns it into
// log-mel frames, runs the model on chunks with left and right context,
// carries the speaker cache and FIFO between chunks and writes each chunk's
// own frames as finalized, its right context as tentative predictions into
// its timeline. Every member is safe to call from any thread; one lock
// guards the state (lock order: diarizer, timeline, speaker). Processing
// without a model throws SortformerError::notInitialized.
class SortformerDiarizer : public Diarizer {
public:
    explicit SortformerDiarizer(SortformerConfig config = SortformerConfig::defaultConfig(),
        DiarizerTimelineConfig timelineConfig = DiarizerTimelineConfig::defaultConfig());

    // Installs loaded models with a fresh streaming state and empty buffers.
    void initialize(SortformerModels models);
    // Compiles and loads an uncompiled model, then installs it; a failure
    // leaves the diarizer as it was.
    void initialize(const std::filesystem::path& mainModelPath);

    const SortformerConfig& config() const { return config_; }
    SortformerStreamingState state() const;

    bool isAvailable() const override;
    int64_t numFramesProcessed() const override;
    std::optional<int64_t> targetSampleRate() const override { return config_.sampleRate; }
    // 1 ÷ (S × H ÷ rate) with the inner part in Float: 12.500000279… for 12.5.
    std::optional<double> modelFrameHz() const override;
    std::optional<int64_t> numSpeakers() const override { return config_.numSpeakers; }
    std::shared_ptr<DiarizerTimeline> timeline() const override { return timeline_; }

    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
        std::optional<double> sourceSampleRate) override;
    // Progress: 16 kHz samples done (capped at the total), the total, chunks done.
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
        std::optional<double> sourceSampleRate, std::optional<bool> keepingEnrolledSpeakers,
        bool finalizeOnCompletion = true, const ProgressCallback& progressCallback = {}) override;
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
        std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion = true,
        const ProgressCallback& progressCallback = {}) override;
    void reset() override;
    void cleanup() override;
    // The slot the audio mostly lands in gets the name; the streaming state
    // keeps what the model learnt from the audio, and the stream starts over.
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
        std::optional<double> sourceSampleRate, std::optional<std::string> name,
        bool overwritingAssignedSpeakerName) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

private:
    using Lock = std::lock_guard<std::mutex>;

    // A fresh converter for one whole piece.
    std::vector<float> resampleIfNeeded(std::span<const float> samples, std::optional<double> sourceSampleRate) const;
    // The rest hold lock_.
    void installUnlocked(SortformerModels models);
    void appendAudioUnlocked(std::span<const float> samples, std::optional<double> sourceSampleRate);
    void startStreamUnlocked();
    void resetBuffersUnlocked(bool keepingSpeakers);
    void extractFeaturesUnlocked();
    struct ChunkFeatures {
        std::vector<float> features;
        int64_t length = 0;
    };
    std::optional<ChunkFeatures> nextChunkFeaturesUnlocked();
    // One model call and state update; the update's probabilities.
    StreamingUpdateResult runChunkUnlocked(std::span<const float> features, int64_t length, int64_t leftContext,
        int64_t rightContext);
    std::optional<DiarizerChunkResult> runPendingChunksUnlocked();
    std::optional<DiarizerTimelineUpdate> processAvailableChunksUnlocked();
    std::shared_ptr<DiarizerTimeline> processWholeUnlocked(std::span<const float> samples,
        std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion, const ProgressCallback& progressCallback);
    void requireModelsUnlocked() const;

    mutable std::mutex lock_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    SortformerStreamingState state_;
    int64_t numFramesProcessed_ = 0;
    bool finalized_ = false;
    const SortformerConfig config_;
    AppLogger logger_{"SortformerDiarizerPipeline"};
    SortformerStateUpdater stateUpdater_;
    std::optional<SortformerModels> models_;
    // The stream's resampler, its mel frames (the buffered audio with them)
    // and the next chunk's first own mel frame within them.
    StreamingAudioConverter converter_;
    SortformerStreamFeatures features_;
    int64_t startFeat_ = 0;
    int64_t diarizerChunkIndex_ = 0;
};

} // namespace zerrant
