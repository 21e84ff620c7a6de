/*
 * Cuts audio into fixed chunks, runs each through segmentation, embedding and speaker assignment,
 * then turns the frame activity into timed segments. performCompleteDiarization() checks the
 * settings and loops over diarizeChunk(), which ends in buildSegments(). The chunks share a
 * scratch buffer, refilled each time, and speakerManager, which carries voices from one chunk to
 * the next. initialize() must come first, since both models_ and embeddingExtractor are needed.
 */
#include "ZerrantAudio/Diarizer/Chunked/DiarizerManager.h"

#include "ZerrantAudio/ML/DiarizerError.h"

#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/DSP/Blas.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace zerrant {

using Clock = std::chrono::steady_clock;

// speakerManager is declared before config_, so it is built first and has to read the parameter,
// not the member. A clustering threshold of 0.7 hands it about 0.84 and 0.56.
DiarizerManager::DiarizerManager(DiarizerConfig config)
    : speakerManager(config.clusteringThreshold * 1.2F, config.clusteringThreshold * 0.8F, config.minSpeechDuration,
          config.minEmbeddingUpdateDuration)
    , logger_("Diarizer")
    , config_(config)
    , memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>())
{
}

const platform::CompiledModel* DiarizerManager::segmentationModel() const
{
    // Points into models_, so it must not be kept past cleanup().
    return models_ ? &models_->segmentationModel : nullptr;
}

void DiarizerManager::initialize(DiarizerModels models)
{
    logger_.info("Initializing diarization system");
    // The extractor takes its model before models is moved from on the last line.
    embeddingExtractor.emplace(models.embeddingModel);
    logger_.info("EmbeddingExtractor initialized with embedding model");
    models_ = std::move(models);
}

void DiarizerManager::cleanup()
{
    // From here performCompleteDiarization() and extractSpeakerEmbedding() throw notInitialized
    // until initialize() runs again, although the extractor is still there.
    models_.reset();
    logger_.info("Diarization resources cleaned up");
}

void DiarizerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers)
{
    speakerManager.initializeKnownSpeakers(speakers, SpeakerInitializationMode::skip, true);
}

AudioValidationResult DiarizerManager::validateAudio(std::span<const float> samples) const
{
    return audioValidation_.validateAudio(samples);
}

bool DiarizerManager::validateEmbedding(std::span<const float> embedding) const
{
    return audioValidation_.validateEmbedding(embedding);
}

DiarizerManager::ChunkPlan DiarizerManager::checkedPlan(int64_t rate, double timeOffset) const
{
    // The models only know 16 kHz and a 10-s window: any other rate or a
    // longer chunk would be diarized wrongly or in part, and a step of 0 or
    // less never advances.
    if (rate != sampleRate)
        throw DiarizerError::processingFailed("Sample rate must be 16000 Hz, got " + std::to_string(rate));
    if (!std::isfinite(config_.chunkDuration))
        throw DiarizerError::processingFailed("Chunk duration must be finite, got " + platform::shortestText(config_.chunkDuration));
    if (!std::isfinite(config_.chunkOverlap))
        throw DiarizerError::processingFailed("Chunk overlap must be finite, got " + platform::shortestText(config_.chunkOverlap));
    if (!std::isfinite(timeOffset))
        throw DiarizerError::processingFailed("Time offset must be finite, got " + platform::shortestText(timeOffset));
    // Compared while still floating point: a huge value has no integer to become.
    const double roundedChunk = std::round(static_cast<double>(config_.chunkDuration));
    const double roundedOverlap = std::round(static_cast<double>(config_.chunkOverlap));
    // Limits apply to the rounded seconds: 9.6 becomes 10 and passes, 0.4 becomes 0 and is
    // refused. An overlap of -0.3 rounds to zero and is accepted.
    if (roundedChunk < 1 || roundedChunk * sampleRate > static_cast<double>(windowSamples))
        throw DiarizerError::processingFailed(
            "Chunk duration must round to 1 to 10 s, got " + platform::shortestText(config_.chunkDuration));
    const auto chunkSeconds = static_cast<int64_t>(roundedChunk);
    if (roundedOverlap < 0 || roundedOverlap >= roundedChunk)
        throw DiarizerError::processingFailed("Chunk overlap must round to 0 s or more and below the chunk's "
            + std::to_string(chunkSeconds) + " s, got " + platform::shortestText(config_.chunkOverlap));
    const auto overlapSeconds = static_cast<int64_t>(roundedOverlap);
    // Both are in samples: a 10 s chunk with 2 s overlap gives size 160000 and step 128000.
    // Overlap below the chunk keeps the step at 16000 or more.
    return {chunkSeconds * sampleRate, (chunkSeconds - overlapSeconds) * sampleRate};
}

DiarizationResult DiarizerManager::performCompleteDiarization(std::span<const float> samples, int64_t rate,
    double timeOffset)
{
    if (!models_)
        throw DiarizerError::notInitialized();
    const auto plan = checkedPlan(rate, timeOffset);
    std::vector<float> buffer(static_cast<size_t>(std::max<int64_t>(plan.size, 1)), 0.0F);
    std::vector<TimedSpeakerSegment> segments;
    double segmentationSeconds = 0;
    double embeddingSeconds = 0;
    double clusteringSeconds = 0;

    const auto total = static_cast<int64_t>(samples.size());
    // A chunk starts at each step, even when the one before already reached the end: 160000
    // samples with size 160000 and step 128000 give a second chunk of 32000. Overlapped audio is
    // diarized in both chunks and both sets of segments stay.
    for (int64_t start = 0; start < total; start += plan.step) {
        const auto length = std::min(plan.size, total - start);
        const double offset = timeOffset + static_cast<double>(start) / static_cast<double>(rate);
        auto chunk = diarizeChunk(samples.subspan(static_cast<size_t>(start), static_cast<size_t>(length)),
            models_->segmentationModel, plan.size, buffer, offset);
        segments.insert(segments.end(), std::make_move_iterator(chunk.segments.begin()),
            std::make_move_iterator(chunk.segments.end()));
        segmentationSeconds += chunk.segmentationSeconds;
        embeddingSeconds += chunk.embeddingSeconds;
        clusteringSeconds += chunk.clusteringSeconds;
    }

    // Chunks are listed one after the other, neither merged nor re-sorted.
    const auto postStart = Clock::now();
    auto result = DiarizationResult{std::move(segments), std::nullopt, std::nullopt};
    const double postProcessingSeconds = platform::secondsSince(postStart);

    // The database copy and timings are filled in only here; otherwise both stay nullopt. The copy
    // is a snapshot of the current embeddings by speaker id.
    if (config_.debugMode) {
        std::map<std::string, std::vector<float>> database;
        for (const auto& [id, speaker] : speakerManager.speakerDatabase())
            database.emplace(id, speaker.currentEmbedding);
        result.speakerDatabase = std::move(database);
        result.timings = PipelineTimings::make(models_->compilationDuration, 0.0, segmentationSeconds, embeddingSeconds,
            clusteringSeconds, postProcessingSeconds);
    }
    return result;
}

std::vector<std::vector<float>> DiarizerManager::speakerMasks(const std::vector<std::vector<float>>& frames)
{
    // Turns frames by speakers into speakers by frames; the first row sets the speaker count, and
    // a shorter later row leaves zeros.
    const size_t speakers = frames.empty() ? 0 : frames.front().size();
    std::vector<std::vector<float>> masks(speakers, std::vector<float>(frames.size(), 0.0F));
    for (size_t f = 0; f < frames.size(); ++f) {
        const auto& row = frames[f];
        // Skipped frames keep 0 in each mask, so overlapped speech is masked out. Row {1, 1, 0}
        // sums to 2 and is dropped; {0.9, 0.8, 0} sums to 1.7 and is kept.
        if (std::accumulate(row.begin(), row.end(), 0.0F) >= 2.0F)
            continue;
        for (size_t k = 0; k < speakers && k < row.size(); ++k)
            masks[k][f] = row[k];
    }
    return masks;
}

DiarizerManager::ChunkResult DiarizerManager::diarizeChunk(std::span<const float> chunk,
    const platform::CompiledModel& segmentationModel, int64_t chunkSize, std::vector<float>& buffer, double offset)
{
    const auto t0 = Clock::now();
    // Clears what the last chunk left, so a short final chunk ends in zeros up to the full size.
    buffer.assign(static_cast<size_t>(chunkSize), 0.0F);
    std::copy_n(chunk.begin(), std::min(chunk.size(), buffer.size()), buffer.begin());

    const auto activity = segmentationProcessor_.getSegments(buffer, segmentationModel, windowSamples);
    ChunkResult result;
    result.segmentationSeconds = platform::secondsSince(t0);
    const auto t1 = Clock::now();
    if (!embeddingExtractor)
        throw DiarizerError::notInitialized();

    const auto& frames = activity.front();
    const auto masks = speakerMasks(frames);
    const auto embeddings = embeddingExtractor->getEmbeddings(buffer, masks, config_.minActiveFramesCount);
    result.embeddingSeconds = platform::secondsSince(t1);
    const auto t2 = Clock::now();

    const size_t speakers = masks.size();
    // Sum of a speaker's frame values, taken from the raw frames, so overlapped frames count here
    // though the masks drop them.
    std::vector<float> activities(speakers, 0.0F);
    for (const auto& row : frames)
        for (size_t k = 0; k < speakers; ++k)
            activities[k] += row[k];

    std::vector<std::string> speakerIds(speakers);
    for (size_t k = 0; k < speakers; ++k) {
        // Negated so that a NaN activity is skipped too. A skipped speaker keeps an empty id, for
        // which buildSegments() emits nothing.
        if (!(activities[k] > config_.minActiveFramesCount) || k >= embeddings.size()
            || !validateEmbedding(embeddings[k]))
            continue;
        // An activity of 200 becomes 200 × 0.016875 = 3.375 s of speech.
        const float seconds = activities[k] * static_cast<float>(frameSeconds);
        if (const auto speaker = speakerManager.assignSpeaker(embeddings[k], seconds))
            speakerIds[k] = speaker->id();
    }
    result.clusteringSeconds = platform::secondsSince(t2);

    result.segments = buildSegments(frames, embeddings, speakerIds, activities, offset);
    return result;
}

// Walks the frames once per local speaker as a two-state machine: a segment opens at the first
// active frame and closes at the next inactive one.
std::vector<TimedSpeakerSegment> DiarizerManager::buildSegments(const std::vector<std::vector<float>>& frames,
    const std::vector<std::vector<float>>& embeddings, const std::vector<std::string>& speakerIds,
    const std::vector<float>& activities, double offset) const
{
    std::vector<TimedSpeakerSegment> segments;
    const auto frameCount = static_cast<int64_t>(frames.size());
    for (size_t k = 0; k < speakerIds.size(); ++k) {
        if (activities[k] < config_.minActiveFramesCount)
            continue;
        // Frame `to` is exclusive: frames 100 to 200 at offset 10 give 11.6875 to 13.375 s. A run
        // shorter than minSpeechDuration is dropped, not joined to a neighbour.
        const auto close = [&](int64_t from, int64_t to) {
            if (speakerIds[k].empty() || k >= embeddings.size())
                return;
            const double start = offset + frameSeconds * static_cast<double>(from);
            const double end = offset + frameSeconds * static_cast<double>(to);
            if (static_cast<float>(end - start) < config_.minSpeechDuration)
                return;
            const auto& embedding = embeddings[k];
            // The norm's factor is capped at 1: a norm of 5 gives 0.5, and 10 or more gives 1.
            const float norm = std::sqrt(platform::blas::dot(embedding, embedding));
            const float quality = (activities[k] / static_cast<float>(to - from)) * std::min(norm / 10.0F, 1.0F);
            segments.emplace_back(speakerIds[k], embedding, static_cast<float>(start), static_cast<float>(end), quality);
        };
        bool inSegment = false;
        int64_t startFrame = 0;
        for (int64_t f = 0; f < frameCount; ++f) {
            const auto& row = frames[static_cast<size_t>(f)];
            const float value = row[k];
            // A NaN frame changes nothing: an open segment runs on through it and a closed one
            // stays closed.
            if (std::isnan(value))
                continue;
            bool othersActive = false;
            for (size_t other = 0; other < row.size(); ++other)
                othersActive = othersActive || (other != k && row[other] > 0.3F);
            // The bar is lower while another speaker is active: 0.2 counts when another is at 0.5,
            // but not when alone.
            const bool active = value > (othersActive ? 0.15F : 0.3F);
            if (active && !inSegment) {
                inSegment = true;
                startFrame = f;
            } else if (!active && inSegment) {
                inSegment = false;
                close(startFrame, f);
            }
        }
        if (inSegment)
            close(startFrame, frameCount);
    }
    // Segments were built speaker by speaker, so they need sorting by time; equal starts keep the
    // local speaker order.
    std::stable_sort(segments.begin(), segments.end(),
        [](const auto& a, const auto& b) { return a.startTimeSeconds < b.startTimeSeconds; });
    return segments;
}

std::vector<float> DiarizerManager::extractSpeakerEmbedding(std::span<const float> samples) const
{
    if (!embeddingExtractor || !models_)
        throw DiarizerError::notInitialized();
    // No segmentation runs here, so the mask length comes from the model's declared output, with
    // shape[1] read as the frame count.
    const auto* output = models_->segmentationModel.modelDescription().output("segments");
    if (output == nullptr || output->type != platform::FeatureType::multiArray || !output->multiArrayConstraint
        || output->multiArrayConstraint->shape.size() < 2 || output->multiArrayConstraint->shape[1] < 1)
        throw DiarizerError::processingFailed("Cannot determine segmentation frame count from model output shape");
    const auto frames = output->multiArrayConstraint->shape[1];
    // One mask of all ones, so the whole clip counts as a single speaker.
    const std::vector<std::vector<float>> masks{std::vector<float>(static_cast<size_t>(frames), 1.0F)};
    const auto embeddings = embeddingExtractor->getEmbeddings(samples, masks, 10.0F);
    if (embeddings.empty())
        throw DiarizerError::embeddingExtractionFailed();
    // Returned without validateEmbedding(), and speakerManager is not touched.
    return embeddings.front();
}

} // namespace zerrant
