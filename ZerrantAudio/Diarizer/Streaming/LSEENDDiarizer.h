#pragma once

#include "ZerrantAudio/Diarizer/Streaming/Diarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimelineConfig.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDFeatureProvider.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDModel.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include <memory>
#include <optional>

namespace zerrant {

// The LS-EEND streaming diarizer: its feature provider cuts the audio into
// model calls and every probability a call returns is final, so the timeline
// gets finalized frames only. The first convDelay frames of a stream are the
// network's warm-up and never reach the timeline. No lock of its own: callers
// serialise their calls (its timeline, feature provider and model guard
// themselves). Without a model the processing members throw
// LSEENDError::notInitialized.
class LSEENDDiarizer : public Diarizer {
public:
    // No model yet; a timeline of the given configuration, else one slot of 0.1 s.
    explicit LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    // The model installed; the timeline takes its slot count and frame
    // duration from the model, the rest from the configuration when given.
    LSEENDDiarizer(std::shared_ptr<LSEENDModel> model, std::optional<DiarizerTimelineConfig> timelineConfig);
    // The variant's model from the library's models folder (downloaded when
    // missing), on the CPU.
    LSEENDDiarizer(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
        std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);

    // Installs a model: a new feature provider (nothing changes when it
    // cannot be made) and a new timeline of the stored configuration with the
    // model's slot count and frame duration; a fresh stream.
    void initialize(std::shared_ptr<LSEENDModel> model);
    void initialize(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
        const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
        platform::ComputeUnits computeUnits = platform::ComputeUnits::cpuOnly);

    bool isAvailable() const override { return isAvailable_; }
    // The timeline's finalized frames.
    int64_t numFramesProcessed() const override;
    std::optional<int64_t> targetSampleRate() const override { return targetSampleRate_; }
    std::optional<double> modelFrameHz() const override { return modelFrameHz_; }
    std::optional<int64_t> numSpeakers() const override { return numSpeakers_; }
    std::shared_ptr<DiarizerTimeline> timeline() const override { return timeline_; }
    const DiarizerTimelineConfig& timelineConfig() const { return timelineConfig_; }
    // Output frames handed to the model since the stream started.
    int64_t framesFedToModel() const { return framesFedToModel_; }

    // Empty audio is ignored, even without a model.
    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
        std::optional<double> sourceSampleRate) override;
    // Keeps the timeline's speakers when asked, or, when not said, exactly
    // when the timeline has no segments (speakers enrolled just before stay).
    // The progress callback gets the samples done (calls × samples per
    // call), the estimate (complete windows at the start × samples per call)
    // and the calls so far.
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
        std::optional<double> sourceSampleRate, std::optional<bool> keepingEnrolledSpeakers,
        bool finalizeOnCompletion, const ProgressCallback& progressCallback) override;
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
        std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
        const ProgressCallback& progressCallback) override;
    void reset() override;
    // Drops the model and the feature provider; the timeline keeps its contents.
    void cleanup() override;
    // Runs the person's audio as a continuation of the stream and names the
    // slot it lands in (an unnamed one preferred when a name is given). When
    // no slot can take the name, the feature provider and the timeline return
    // to where they were and nullptr comes back; on success the timeline keeps
    // its speakers without segments and the stream goes on after the audio.
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
        std::optional<double> sourceSampleRate, std::optional<std::string> name,
        bool overwritingAssignedSpeakerName) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

private:
    std::optional<DiarizerTimelineUpdate> runStep(bool trackingWarmup, const ProgressCallback& progress = {});
    std::shared_ptr<DiarizerTimeline> runWhole(std::optional<bool> keepingEnrolledSpeakers,
        bool finalizeOnCompletion, const ProgressCallback& progress, const std::function<void()>& addAudio);
    void install(std::shared_ptr<LSEENDModel> model, std::unique_ptr<LSEENDFeatureProvider> session);
    void requireSession() const;

    std::shared_ptr<LSEENDModel> model_;
    std::unique_ptr<LSEENDFeatureProvider> session_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    bool isAvailable_ = false;
    std::optional<int64_t> targetSampleRate_;
    std::optional<double> modelFrameHz_;
    std::optional<int64_t> numSpeakers_;
    int64_t framesFedToModel_ = 0;
    DiarizerTimelineConfig timelineConfig_;
    bool finalized_ = false;
    AppLogger logger_{"LSEENDDiarizer"};
};

} // namespace zerrant
