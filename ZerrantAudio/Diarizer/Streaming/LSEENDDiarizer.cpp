/*
 * Runs audio through the feature provider, the model and the timeline. addAudio only buffers;
 * runStep then drains the provider's windows through the model and hands the collected rows to the
 * timeline, and process, both processComplete overloads, finalizeSession and enrollSpeaker all
 * rely on it. framesFedToModel_ holds the warm-up position and finalized_ marks a closed stream;
 * install, runWhole and reset clear both, so a new stream starts from zero. The timeline's lock is
 * held only around its "Unlocked" calls, never during inference.
 */
#include "ZerrantAudio/Diarizer/Streaming/LSEENDDiarizer.h"

#include "ZerrantAudio/Diarizer/Streaming/LSEENDError.h"

#include <algorithm>
#include <map>
#include <set>

namespace zerrant {

namespace {

// Works on its own copy of the configuration, so fields other than these two keep the caller's
// values.
DiarizerTimelineConfig withModelShape(DiarizerTimelineConfig config, const LSEENDMetadata& metadata)
{
    config.numSpeakers = metadata.maxSpeakers;
    config.frameDurationSeconds = metadata.frameDurationSeconds;
    return config;
}

} // namespace

LSEENDDiarizer::LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig)
    : timelineConfig_(timelineConfig.value_or(DiarizerTimelineConfig(1, 0.1f)))
{
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
}

LSEENDDiarizer::LSEENDDiarizer(std::shared_ptr<LSEENDModel> model, std::optional<DiarizerTimelineConfig> timelineConfig)
{
    // Made while the model pointer is still here, since install receives it by move.
    auto session = std::make_unique<LSEENDFeatureProvider>(model->metadata());
    timelineConfig_ = withModelShape(timelineConfig.value_or(DiarizerTimelineConfig()), model->metadata());
    install(std::move(model), std::move(session));
}

LSEENDDiarizer::LSEENDDiarizer(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
    std::optional<DiarizerTimelineConfig> timelineConfig)
    : LSEENDDiarizer(LSEENDModel::load(variant, stepSize), std::move(timelineConfig))
{
}

// Expects timelineConfig_ to have the model's shape already, because the new timeline is built
// from it. The metadata reference outlives the move below: moving a shared_ptr does not move the
// model it points to.
void LSEENDDiarizer::install(std::shared_ptr<LSEENDModel> model, std::unique_ptr<LSEENDFeatureProvider> session)
{
    const auto& metadata = model->metadata();
    session_ = std::move(session);
    model_ = std::move(model);
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
    targetSampleRate_ = metadata.sampleRate;
    // Frames per second, the inverse of the frame duration: 0.1 s gives about 10.
    modelFrameHz_ = 1.0 / static_cast<double>(metadata.frameDurationSeconds);
    numSpeakers_ = metadata.maxSpeakers;
    isAvailable_ = true;
    framesFedToModel_ = 0;
    finalized_ = false;
}

void LSEENDDiarizer::initialize(std::shared_ptr<LSEENDModel> model)
{
    // The provider's constructor checks the metadata and can throw, so it runs before
    // timelineConfig_ or any other member changes.
    auto session = std::make_unique<LSEENDFeatureProvider>(model->metadata());
    timelineConfig_ = withModelShape(timelineConfig_, model->metadata());
    install(std::move(model), std::move(session));
}

void LSEENDDiarizer::initialize(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
    const std::optional<std::filesystem::path>& cacheDirectory, platform::ComputeUnits computeUnits)
{
    initialize(LSEENDModel::load(variant, stepSize, cacheDirectory, computeUnits));
}

int64_t LSEENDDiarizer::numFramesProcessed() const { return timeline_->numFinalizedFrames(); }

void LSEENDDiarizer::requireSession() const
{
    if (!session_)
        throw LSEENDError::notInitialized();
}

void LSEENDDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate)
{
    if (samples.empty())
        return;
    requireSession();
    // The final true turns complete audio chunks into mel frames at once; no inference happens
    // until runStep.
    session_->addAudio(samples, sourceSampleRate, true);
}

// With trackingWarmup the warm-up count comes from framesFedToModel_, which then advances; without
// it the count set by nextInput stands and the counter stays put.
std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::runStep(bool trackingWarmup, const ProgressCallback& progress)
{
    if (!session_ || !model_)
        throw LSEENDError::notInitialized();
    const auto& metadata = model_->metadata();
    // New audio consumed by one call, without the overlap: hop 160, subsampling 10 and chunk size
    // 5 give 8000 samples.
    const int64_t samplesPerCall = metadata.hopLength * metadata.subsampling * metadata.chunkSize;
    const int64_t estimatedCalls = session_->availableChunkCount();
    std::vector<float> rows;
    rows.reserve(static_cast<size_t>(estimatedCalls * metadata.maxSpeakers * metadata.chunkSize));
    int64_t calls = 0;
    while (LSEENDInput* input = session_->nextInput()) {
        if (trackingWarmup) {
            // Warm-up frames still left, clamped to one chunk. With convDelay 9 and chunkSize 5,
            // successive calls get 5, 4 and 0, as framesFedToModel_ goes 0, 5, 10.
            input->warmupFrames = std::max<int64_t>(0, std::min(metadata.chunkSize, metadata.convDelay - framesFedToModel_));
            framesFedToModel_ += metadata.chunkSize;
        }
        const auto chunk = model_->predict(*input);
        rows.insert(rows.end(), chunk.begin(), chunk.end());
        ++calls;
        // Runs between model calls, when the rows gathered so far are not in the timeline yet.
        if (progress)
            progress(calls * samplesPerCall, estimatedCalls * samplesPerCall, calls);
    }
    // Happens when no window was complete or the calls returned no rows; the timeline is then left
    // alone.
    if (rows.empty())
        return std::nullopt;
    // All calls of this step go in as one chunk, so the caller gets a single update. The second
    // list is empty because there are no tentative predictions.
    return timeline_->addChunk(std::move(rows), {});
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process() { return runStep(true); }

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process(std::span<const float> samples,
    std::optional<double> sourceSampleRate)
{
    addAudio(samples, sourceSampleRate);
    return process();
}

// The audio arrives through a callback so that both processComplete overloads add it after the old
// stream is cleared. Without finalizeOnCompletion, audio short of a full chunk stays buffered and
// a later process() can carry on from it.
std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::runWhole(std::optional<bool> keepingEnrolledSpeakers,
    bool finalizeOnCompletion, const ProgressCallback& progress, const std::function<void()>& addAudio)
{
    if (!session_ || !model_)
        throw LSEENDError::notInitialized();
    // Must be read before the reset below, which would remove the segments it asks about.
    const bool keeping = keepingEnrolledSpeakers.value_or(!timeline_->hasSegments());
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    {
        std::lock_guard lock(timeline_->lock());
        timeline_->resetUnlocked(keeping);
    }
    addAudio();
    // Flushing has to come before runStep: the zeros it adds push the last real frames through the
    // model's delay.
    if (finalizeOnCompletion)
        session_->flush(true);
    runStep(true, progress);
    if (finalizeOnCompletion) {
        {
            std::lock_guard lock(timeline_->lock());
            timeline_->finalizeUnlocked();
        }
        // Makes a later finalizeSession return nothing instead of flushing again.
        finalized_ = true;
    }
    return timeline_;
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(std::span<const float> samples,
    std::optional<double> sourceSampleRate, std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
    const ProgressCallback& progressCallback)
{
    return runWhole(keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback,
        [&] { addAudio(samples, sourceSampleRate); });
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(const std::filesystem::path& audioFile,
    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion, const ProgressCallback& progressCallback)
{
    // Goes straight to the provider, whose presence runWhole has checked. Conversion happens after
    // the reset, so an exception here leaves the stream already cleared.
    return runWhole(keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback,
        [&] { session_->addAudio(audioFile); });
}

// Keeps the model and configuration but, with false, not the speakers. It also works without a
// model.
void LSEENDDiarizer::reset()
{
    if (session_)
        session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    std::lock_guard lock(timeline_->lock());
    timeline_->resetUnlocked(false);
}

// timelineConfig_ is kept as well, so a later initialize builds its timeline from the same
// settings.
void LSEENDDiarizer::cleanup()
{
    if (session_)
        session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    model_.reset();
    session_.reset();
    modelFrameHz_.reset();
    numSpeakers_.reset();
    targetSampleRate_.reset();
    isAvailable_ = false;
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::finalizeSession()
{
    if (finalized_)
        return std::nullopt;
    requireSession();
    session_->flush(true);
    // Taken before the timeline is finalized, so what finalizeUnlocked changes shows in the
    // timeline and not in this update.
    auto update = runStep(true);
    {
        std::lock_guard lock(timeline_->lock());
        timeline_->finalizeUnlocked();
    }
    finalized_ = true;
    return update;
}

std::shared_ptr<DiarizerSpeaker> LSEENDDiarizer::enrollSpeaker(std::span<const float> audio,
    std::optional<double> sourceSampleRate, std::optional<std::string> name, bool overwritingAssignedSpeakerName)
{
    requireSession();
    auto featureSnapshot = session_->snapshot();
    const auto timelineSnapshot = timeline_->takeSnapshot();
    // Moves the feature snapshot out, so it can run only once; each use returns immediately.
    const auto undo = [&] {
        session_->restore(std::move(featureSnapshot), false);
        timeline_->restore(timelineSnapshot, false);
        return nullptr;
    };
    if (timeline_->hasSegments())
        logger_.warning("Enrolling speaker mid session. The timeline will be reset if successful.");

    // Everything heard before the enrolment reaches the timeline first.
    session_->flush(true);
    // Frames still buffered would otherwise be scored below as the enrolled person's voice.
    runStep(true);
    // Slots to avoid, fixed before the enrolment audio can open new ones. With a name given only
    // named slots count; without one, every known slot does.
    std::set<int64_t> occupied;
    for (const auto& [slot, speaker] : timeline_->speakers())
        if (!name || speaker->name())
            occupied.insert(slot);

    session_->addAudio(audio, sourceSampleRate, false);
    session_->flush(true);
    const auto update = runStep(false);
    if (!update || update->finalizedSegments.empty())
        return undo();

    std::map<int64_t, float> scores;
    // Activity weighted by length: 0.8 over frames 10 to 30 adds 16, and 0.5 over another 20
    // frames adds 10, making 26.
    for (const auto& segment : update->finalizedSegments)
        scores[segment.speakerIndex] += segment.activity * static_cast<float>(segment.endFrame - segment.startFrame);
    std::optional<int64_t> best;
    // A free slot beats an occupied one whatever the scores: occupied slot 0 with 26 loses to free
    // slot 1 with 4. Between equals in occupancy the higher score wins, and a tie keeps the lower
    // slot because the map is ordered.
    for (const auto& [slot, score] : scores) {
        if (!best) {
            best = slot;
            continue;
        }
        const bool bestOccupied = occupied.contains(*best);
        const bool candidateOccupied = occupied.contains(slot);
        if ((bestOccupied && !candidateOccupied) || (bestOccupied == candidateOccupied && score > scores[*best]))
            best = slot;
    }

    const auto speakers = timeline_->speakers();
    const auto found = speakers.find(*best);
    if (found == speakers.end())
        return undo();
    const auto speaker = found->second;
    // Reached with an occupied best slot only when no free slot scored, so naming it would replace
    // an existing name.
    if (name && !overwritingAssignedSpeakerName && occupied.contains(*best))
        return undo();

    speaker->setName(std::move(name));
    std::lock_guard lock(timeline_->lock());
    // Clears the segments, including those of the enrolment audio. The provider is not reset, so
    // its model state still carries that voice.
    timeline_->resetUnlocked(true);
    return speaker;
}

} // namespace zerrant
