#pragma once

#include "ZerrantAudio/Diarizer/Streaming/DiarizerSpeaker.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimeline.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimelineUpdate.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace zerrant {

// A streaming speaker diarizer: takes mono audio piece by piece, runs its
// model and writes per-frame speaker probabilities into its timeline. A nil
// source sample rate means the samples are already at targetSampleRate().
// Throwing members throw the diarizer's own error, or DiarizerTimelineError
// for a block the timeline refuses.
class Diarizer {
public:
    // Called after each model step of a whole-recording pass; what the three
    // numbers mean is each diarizer's business.
    using ProgressCallback = std::function<void(int64_t, int64_t, int64_t)>;

    virtual ~Diarizer() = default;

    // The model is loaded and audio can be processed.
    virtual bool isAvailable() const = 0;
    // Finalized frames written to the timeline since the last reset.
    virtual int64_t numFramesProcessed() const = 0;
    virtual std::optional<int64_t> targetSampleRate() const = 0;
    virtual std::optional<double> modelFrameHz() const = 0;
    virtual std::optional<int64_t> numSpeakers() const = 0;
    virtual std::shared_ptr<DiarizerTimeline> timeline() const = 0;

    // Buffers the samples (resampled when the source rate differs); runs no
    // model step.
    virtual void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt) = 0;
    // Runs every complete model step on the buffered audio; nothing when the
    // call added nothing to the timeline.
    virtual std::optional<DiarizerTimelineUpdate> process() = 0;
    virtual std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
        std::optional<double> sourceSampleRate)
        = 0;
    // Diarizes a whole recording: clears the streaming state and the
    // timeline's predictions (keeping the speakers when asked; none leaves it
    // to the diarizer), processes everything, finalizes when asked.
    virtual std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
        std::optional<double> sourceSampleRate, std::optional<bool> keepingEnrolledSpeakers,
        bool finalizeOnCompletion, const ProgressCallback& progressCallback)
        = 0;
    // The same for an audio file, converted to the target format first.
    virtual std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
        std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
        const ProgressCallback& progressCallback)
        = 0;
    // Forgets buffered audio, model state and counters and resets the
    // timeline without its speakers; the model stays loaded.
    virtual void reset() = 0;
    // Releases the model.
    virtual void cleanup() = 0;
    // Names the slot a known person's audio lands in; nullptr when the audio
    // holds no speech or enrolment did not succeed.
    virtual std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
        std::optional<double> sourceSampleRate, std::optional<std::string> name,
        bool overwritingAssignedSpeakerName)
        = 0;
    // Flushes what is buffered and finalizes the timeline; nothing when
    // nothing was left.
    virtual std::optional<DiarizerTimelineUpdate> finalizeSession() = 0;
};

} // namespace zerrant
