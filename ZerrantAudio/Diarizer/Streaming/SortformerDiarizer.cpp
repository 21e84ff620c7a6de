#include "ZerrantAudio/Diarizer/Streaming/SortformerDiarizer.h"

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerError.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerFeatureLoader.h"

#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace zerrant {

namespace {

DiarizerTimelineConfig withSlots(DiarizerTimelineConfig config, int64_t slots)
{
    config.numSpeakers = slots;
    return config;
}

std::string enrolmentLabel(const std::optional<std::string>& name)
{
    return name ? "named '" + *name + "'" : "(no name)";
}

} // namespace

SortformerDiarizer::SortformerDiarizer(SortformerConfig config, DiarizerTimelineConfig timelineConfig)
    : timeline_(std::make_shared<DiarizerTimeline>(withSlots(timelineConfig, config.numSpeakers)))
    , state_(config)
    , config_(config)
    , stateUpdater_(config)
    , converter_(static_cast<double>(config.sampleRate))
{
}

void SortformerDiarizer::initialize(SortformerModels models)
{
    Lock lock(lock_);
    installUnlocked(std::move(models));
    logger_.info("Sortformer initialized with pre-loaded models");
}

void SortformerDiarizer::initialize(const std::filesystem::path& mainModelPath)
{
    logger_.info("Initializing Sortformer diarizer (combined pipeline mode)");
    auto models = SortformerModels::load(config_, mainModelPath);
    const double duration = models.compilationDuration;
    {
        Lock lock(lock_);
        installUnlocked(std::move(models));
    }
    logger_.info("Sortformer initialized in " + platform::fixedText(duration, 2) + "s");
}

void SortformerDiarizer::installUnlocked(SortformerModels models)
{
    models_.emplace(std::move(models));
    state_ = SortformerStreamingState(config_);
    resetBuffersUnlocked(false);
}

SortformerStreamingState SortformerDiarizer::state() const
{
    Lock lock(lock_);
    return state_;
}

bool SortformerDiarizer::isAvailable() const
{
    Lock lock(lock_);
    return models_.has_value();
}

int64_t SortformerDiarizer::numFramesProcessed() const
{
    Lock lock(lock_);
    return numFramesProcessed_;
}

std::optional<double> SortformerDiarizer::modelFrameHz() const
{
    const float frameSeconds = static_cast<float>(config_.subsamplingFactor) * static_cast<float>(config_.melStride)
        / static_cast<float>(config_.sampleRate);
    return 1.0 / static_cast<double>(frameSeconds);
}

std::vector<float> SortformerDiarizer::resampleIfNeeded(std::span<const float> samples,
    std::optional<double> sourceSampleRate) const
{
    const auto target = static_cast<double>(config_.sampleRate);
    if (!sourceSampleRate || *sourceSampleRate == target)
        return {samples.begin(), samples.end()};
    return AudioConverter::withSampleRate(target).resample(samples, *sourceSampleRate);
}

void SortformerDiarizer::appendAudioUnlocked(std::span<const float> samples, std::optional<double> sourceSampleRate)
{
    if (sourceSampleRate && *sourceSampleRate != static_cast<double>(config_.sampleRate))
        features_.appendAudio(converter_.convert(samples, *sourceSampleRate));
    else
        features_.appendAudio(samples);
    extractFeaturesUnlocked();
}

void SortformerDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate)
{
    Lock lock(lock_);
    appendAudioUnlocked(samples, sourceSampleRate);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process()
{
    Lock lock(lock_);
    return processAvailableChunksUnlocked();
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::span<const float> samples,
    std::optional<double> sourceSampleRate)
{
    Lock lock(lock_);
    appendAudioUnlocked(samples, sourceSampleRate);
    return processAvailableChunksUnlocked();
}

void SortformerDiarizer::startStreamUnlocked()
{
    converter_.reset();
    features_.reset();
    startFeat_ = 0;
    diarizerChunkIndex_ = 0;
}

void SortformerDiarizer::resetBuffersUnlocked(bool keepingSpeakers)
{
    startStreamUnlocked();
    numFramesProcessed_ = 0;
    finalized_ = false;
    timeline_->reset(keepingSpeakers);
}

void SortformerDiarizer::extractFeaturesUnlocked()
{
    features_.extract(startFeat_ + (config_.chunkLen + config_.chunkRightContext) * config_.subsamplingFactor);
}

std::optional<SortformerDiarizer::ChunkFeatures> SortformerDiarizer::nextChunkFeaturesUnlocked()
{
    const int64_t s = config_.subsamplingFactor;
    const int64_t m = SortformerStreamFeatures::melFeatures;
    const int64_t available = features_.frameCount();
    const int64_t end = std::min(available, startFeat_ + config_.chunkLen * s);
    const int64_t right = config_.chunkRightContext * s;
    const int64_t left = config_.chunkLeftContext * s;
    if (startFeat_ >= end || available < end + right)
        return std::nullopt;
    const int64_t leftStart = startFeat_ - std::min(startFeat_, left);
    const auto& values = features_.features();
    ChunkFeatures chunk{{values.begin() + leftStart * m, values.begin() + (end + right) * m}, end + right - leftStart};
    startFeat_ = end;
    if (const int64_t drop = end - left; drop >= 1) {
        features_.dropFrames(drop);
        startFeat_ -= drop;
    }
    return chunk;
}

StreamingUpdateResult SortformerDiarizer::runChunkUnlocked(std::span<const float> features, int64_t length,
    int64_t leftContext, int64_t rightContext)
{
    const auto output = models_->runMainModel(features, length, state_.spkcache, state_.spkcacheLength, state_.fifo,
        state_.fifoLength);
    const auto embeddingCount = output.chunkLength > 0
        ? std::min<size_t>(output.chunkEmbeddings.size(), static_cast<size_t>(output.chunkLength * config_.preEncoderDims))
        : 0;
    return stateUpdater_.streamingUpdate(state_, std::span(output.chunkEmbeddings).first(embeddingCount),
        output.predictions, leftContext, rightContext);
}

void SortformerDiarizer::requireModelsUnlocked() const
{
    if (!models_)
        throw SortformerError::notInitialized();
}

std::optional<DiarizerChunkResult> SortformerDiarizer::runPendingChunksUnlocked()
{
    requireModelsUnlocked();
    DiarizerChunkResult result;
    result.startFrame = numFramesProcessed_;
    while (auto chunk = nextChunkFeaturesUnlocked()) {
        const int64_t left = diarizerChunkIndex_ > 0 ? config_.chunkLeftContext : 0;
        auto update = runChunkUnlocked(chunk->features, chunk->length, left, config_.chunkRightContext);
        result.finalizedPredictions.insert(result.finalizedPredictions.end(), update.confirmed.begin(), update.confirmed.end());
        result.finalizedFrameCount += update.confirmedFrameCount();
        result.tentativePredictions = std::move(update.tentative);
        diarizerChunkIndex_ += 1;
    }
    if (result.finalizedPredictions.empty())
        return std::nullopt;
    result.tentativeFrameCount = static_cast<int64_t>(result.tentativePredictions.size()) / config_.numSpeakers;
    return result;
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::processAvailableChunksUnlocked()
{
    auto result = runPendingChunksUnlocked();
    if (!result)
        return std::nullopt;
    numFramesProcessed_ += result->finalizedFrameCount;
    std::lock_guard timelineLock(timeline_->lock());
    return timeline_->addChunkUnlocked(*result);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::finalizeSession()
{
    Lock lock(lock_);
    requireModelsUnlocked();
    if (finalized_)
        return std::nullopt;
    // The resampler's held-back tail is real audio of the stream.
    features_.appendAudio(converter_.finish());

    std::vector<float> all;
    std::optional<std::vector<float>> last;
    for (;;) {
        extractFeaturesUnlocked();
        auto result = runPendingChunksUnlocked();
        if (!result)
            break;
        all.insert(all.end(), result->finalizedPredictions.begin(), result->finalizedPredictions.end());
        numFramesProcessed_ += result->finalizedFrameCount;
        last = std::move(result->tentativePredictions);
    }
    if (!last)
        last = timeline_->tentativePredictions();
    all.insert(all.end(), last->begin(), last->end());
    numFramesProcessed_ += static_cast<int64_t>(last->size()) / config_.numSpeakers;

    std::optional<DiarizerTimelineUpdate> update;
    if (!all.empty())
        update = timeline_->addChunk(std::move(all), {});
    {
        std::lock_guard timelineLock(timeline_->lock());
        timeline_->finalizeUnlocked();
    }
    finalized_ = true;
    return update;
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(std::span<const float> samples,
    std::optional<double> sourceSampleRate, std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
    const ProgressCallback& progressCallback)
{
    const auto audio = resampleIfNeeded(samples, sourceSampleRate);
    Lock lock(lock_);
    return processWholeUnlocked(audio, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processComplete(const std::filesystem::path& audioFile,
    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion, const ProgressCallback& progressCallback)
{
    const auto audio = AudioConverter::withSampleRate(static_cast<double>(config_.sampleRate)).resampleAudioFile(audioFile);
    Lock lock(lock_);
    return processWholeUnlocked(audio, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processWholeUnlocked(std::span<const float> samples,
    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion, const ProgressCallback& progressCallback)
{
    requireModelsUnlocked();
    // Unless told, enrolled speakers and the seeded state survive when
    // nothing was streamed since the last reset or enrolment.
    const bool keep = keepingEnrolledSpeakers.value_or(
        features_.frameCount() == 0 && features_.streamSampleCount() == 0 && diarizerChunkIndex_ == 0);
    if (!keep)
        state_ = SortformerStreamingState(config_);
    resetBuffersUnlocked(keep);

    const int64_t s = config_.subsamplingFactor;
    const int64_t total = static_cast<int64_t>(samples.size());
    const int64_t samplesPerChunk = config_.chunkLen * s * config_.melStride;
    SortformerFeatureLoader loader(config_, samples);
    std::vector<float> finalized;
    std::vector<float> last;
    while (auto chunk = loader.nextChunk()) {
        const int64_t left = (chunk->leftOffset + s / 2) / s;
        const int64_t right = (chunk->rightOffset + s - 1) / s;
        auto update = runChunkUnlocked(chunk->features, chunk->length, left, right);
        finalized.insert(finalized.end(), update.confirmed.begin(), update.confirmed.end());
        last = std::move(update.tentative);
        diarizerChunkIndex_ += 1;
        if (progressCallback)
            progressCallback(std::min(diarizerChunkIndex_ * samplesPerChunk, total), total, diarizerChunkIndex_);
    }
    const auto probabilities = static_cast<int64_t>(finalized.size() + last.size());
    numFramesProcessed_ = probabilities / config_.numSpeakers;
    if (config_.debugMode) {
        std::printf("[DEBUG] Phase 2 complete: diarizerChunks=%lld, totalProbs=%lld, totalFrames=%lld\n",
            static_cast<long long>(diarizerChunkIndex_), static_cast<long long>(probabilities),
            static_cast<long long>(numFramesProcessed_));
        std::fflush(stdout);
    }
    timeline_->rebuild(std::move(finalized), std::move(last), keep, finalizeOnCompletion);
    return timeline_;
}

void SortformerDiarizer::reset()
{
    Lock lock(lock_);
    state_ = SortformerStreamingState(config_);
    resetBuffersUnlocked(false);
    logger_.debug("Sortformer state reset");
}

void SortformerDiarizer::cleanup()
{
    Lock lock(lock_);
    models_.reset();
    state_.clear();
    state_.meanSilenceEmbedding.clear();
    resetBuffersUnlocked(false);
    logger_.info("Sortformer resources cleaned up");
}

std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollSpeaker(std::span<const float> audio,
    std::optional<double> sourceSampleRate, std::optional<std::string> name, bool overwritingAssignedSpeakerName)
{
    const std::string label = enrolmentLabel(name);
    const std::string noSpeech = "Failed to enroll speaker " + label + " because no speech detected";
    if (audio.empty()) {
        logger_.warning(noSpeech);
        return nullptr;
    }
    const auto samples = resampleIfNeeded(audio, sourceSampleRate);

    Lock lock(lock_);
    requireModelsUnlocked();
    if (timeline_->hasSegments())
        logger_.warning("Trying to enroll a speaker while timeline has segments; timeline will be reset");
    timeline_->reset(true);
    std::set<int64_t> known;
    for (const auto& [slot, speaker] : timeline_->speakers())
        known.insert(slot);

    startStreamUnlocked();
    features_.appendAudio(samples);
    extractFeaturesUnlocked();
    auto result = runPendingChunksUnlocked();
    if (!result) {
        const float seconds = static_cast<float>(config_.subsamplingFactor) * static_cast<float>(config_.melStride)
            / static_cast<float>(config_.sampleRate) * static_cast<float>(config_.chunkLen + config_.chunkRightContext);
        logger_.warning("Failed to enroll speaker " + label + ": not enough audio was provided. "
            + "Please provide at least " + platform::fixedText(seconds, 2) + " seconds of speech.");
        return nullptr;
    }
    while (result) {
        numFramesProcessed_ += result->finalizedFrameCount;
        {
            std::lock_guard timelineLock(timeline_->lock());
            timeline_->addChunkUnlocked(*result);
        }
        result = runPendingChunksUnlocked();
    }

    std::shared_ptr<DiarizerSpeaker> picked;
    int64_t pickedFrames = 0;
    for (const auto& [slot, speaker] : timeline_->speakers()) {
        const int64_t frames = speaker->speechFrameCount();
        if (!picked || frames > pickedFrames) {
            picked = speaker;
            pickedFrames = frames;
        }
    }
    if (!picked || !picked->hasSegments()) {
        logger_.warning(noSpeech);
        return nullptr;
    }

    const int64_t slot = picked->index();
    const auto finishEnrolment = [&] {
        timeline_->resetKeepingSpeakersWhere([&](int64_t candidate, const DiarizerSpeaker&) { return known.contains(candidate); });
        numFramesProcessed_ = 0;
        startStreamUnlocked();
    };
    if (const auto existing = picked->name()) {
        if (!overwritingAssignedSpeakerName) {
            logger_.warning("Failed to enroll speaker " + label + ": diarizer matched existing speaker '" + *existing
                + "' " + "at index " + std::to_string(slot) + " and overwritingAssignedSpeakerName=false");
            finishEnrolment();
            return nullptr;
        }
        logger_.warning("Newly-enrolled speaker " + label + " will overwrite the old one named " + *existing
            + " at index " + std::to_string(slot));
    }
    picked->setName(name);
    known.insert(slot);
    finishEnrolment();
    logger_.info("Enrolled speaker " + label + " with " + std::to_string(samples.size()) + " samples " + "("
        + platform::fixedText(static_cast<double>(samples.size()) / static_cast<double>(config_.sampleRate), 1) + "s), "
        + "spkcache" + "=" + std::to_string(state_.spkcacheLength) + ", fifo=" + std::to_string(state_.fifoLength));
    return picked;
}

} // namespace zerrant
