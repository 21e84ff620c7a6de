/*
 * Transcribes a long recording by decoding overlapping windows on a pool of managers and merging
 * their tokens into one result. process picks each window's start, reads its samples and launches
 * decodeWindow on a free worker. Windows may finish in any order, so each result is filed under
 * its window number and its worker goes back to the free list. Once all have been collected,
 * assembleResult merges them in window order and lets the manager build the final result.
 */
#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"

#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkTaskGroup.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Shared/Int64Range.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>

namespace zerrant {

namespace {

int64_t checkedCount(int64_t value, const char* what)
{
    if (value < 0)
        throw std::invalid_argument(std::string(what) + " must not be negative, got " + std::to_string(value));
    return value;
}

// The negated comparison also rejects NaN, for which every ordered comparison is false.
double checkedOverlap(double seconds)
{
    // The stride truncates the overlap's sample count to an integer.
    if (!(seconds >= 0) || !fitsInt64(seconds * static_cast<double>(ChunkProcessor::geometrySampleRate)))
        throw std::invalid_argument("Chunk overlap must be a finite, non-negative number of seconds whose sample "
                                    "count fits, got "
            + std::to_string(seconds));
    return seconds;
}

} // namespace

// Keeps a pointer to the sample source, not a copy, so the source must outlive the processor. The
// counts are checked while the fields are set, before the body derives the stride from them.
ChunkProcessor::ChunkProcessor(const AudioSampleSource& sampleSource, int64_t totalSamples, double overlapSeconds,
    int64_t melContextSamples, int64_t noMelWarmupPrefixFrames)
    : sampleSource_(&sampleSource)
    , totalSamples_(checkedCount(totalSamples, "Total samples"))
    , overlapSeconds_(checkedOverlap(overlapSeconds))
    , melContextSamples_(checkedCount(melContextSamples, "Mel context samples"))
    , noMelWarmupPrefixFrames_(checkedCount(noMelWarmupPrefixFrames, "Warm-up prefix frames"))
{
    // A context reaching back past the previous window's start would read
    // before the first sample for the second window, shifting its audio and
    // timings, and could make a window longer than the model takes.
    const int64_t stride = windowGeometry(true, std::nullopt).strideSamples;
    if (melContextSamples_ > stride)
        throw std::invalid_argument("Mel context samples must not exceed the window stride of " + std::to_string(stride)
            + ", got " + std::to_string(melContextSamples_));
}

// A negative count gives an empty vector. The buffer starts as zeros, so samples the source does
// not write stay silent.
std::vector<float> ChunkProcessor::readSamples(int64_t offset, int64_t count) const
{
    std::vector<float> samples(static_cast<size_t>(std::max<int64_t>(count, 0)), 0.0f);
    sampleSource_->copySamples(samples.data(), offset, static_cast<int64_t>(samples.size()));
    return samples;
}

// The given manager takes the first place, so the loop adds one fewer than the count: size 4 adds
// three managers built from the same config and models. A size of zero or less counts as 1.
// Returns nothing when more workers are wanted but the manager has no models to share.
std::optional<ChunkWorkerPool> ChunkProcessor::makeWorkerPool(AsrManager& manager, int size) const
{
    const int count = std::max(size, 1);
    ChunkWorkerPool pool(manager);
    if (count == 1)
        return pool;
    for (int i = 1; i < count; ++i) {
        auto models = manager.asrModels();
        if (!models)
            return std::nullopt;
        pool.add(std::make_unique<AsrManager>(manager.config(), *models));
    }
    logger_.debug("ChunkProcessor using worker pool of size " + std::to_string(pool.size()));
    return pool;
}

// Each window starts from a fresh decoder state, so no window depends on another and they can run
// side by side. The early returns still carry the window and worker indexes, which process needs
// to file the result and free the worker.
ChunkTaskResult ChunkProcessor::decodeWindow(AsrManager& worker, const ChunkWindow& window, int64_t decoderLayers,
    int64_t maxModelSamples, std::optional<Language> language, int64_t workerIndex)
{
    TdtDecoderState state(decoderLayers);
    state.reset();
    TaskResult result{window.index, {}, workerIndex};
    if (window.samples.empty())
        return result;

    const auto count = static_cast<int64_t>(window.samples.size());
    std::vector<float> padded = window.samples;
    if (count < maxModelSamples)
        padded.resize(static_cast<size_t>(maxModelSamples), 0.0f);
    // Frames count from the window's first sample, context included, and the
    // offset is the frame of that sample: the decoder skips the context frames.
    const int64_t frames = (count + frameSamples - 1) / frameSamples;
    // The sample count passed is the one before padding, so the zeros added at the end are not
    // taken for audio. The frame count is rounded up: one sample past three full frames makes
    // four.
    const auto pass = worker.runInference(padded, count, frames, state, window.contextSamples / frameSamples,
        window.isLastChunk, window.readStart / frameSamples, language, window.emitFromGlobalFrame,
        window.emitFromGlobalFrame ? std::optional<int64_t>(0) : std::nullopt);

    const auto& h = pass.hypothesis;
    if (h.ySequence.empty() || pass.encoderSequenceLength == 0)
        return result;
    const size_t n = h.ySequence.size();
    // The loop below reads these arrays with one shared index, so unequal lengths would pair
    // tokens with the wrong times or read past an end.
    if (h.timestamps.size() != n || h.tokenConfidences.size() != n)
        throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    // Durations are optional: when their number does not match the tokens, each token gets 0
    // instead of the window failing.
    const bool hasDurations = h.tokenDurations.size() == n;
    result.tokens.reserve(n);
    for (size_t i = 0; i < n; ++i)
        result.tokens.push_back({h.ySequence[i], h.timestamps[i], h.tokenConfidences[i], hasDurations ? h.tokenDurations[i] : 0});
    return result;
}

ASRResult ChunkProcessor::assembleResult(const AsrManager& manager, const std::vector<std::vector<Token>>& windows,
    Clock::time_point startTime) const
{
    std::vector<Token> merged;
    if (!windows.empty()) {
        merged = windows.front();
        // Merges pairwise from the left: windows 0 and 1 first, then that result with window 2.
        // The list must therefore be in window order, not in order of completion.
        for (size_t i = 1; i < windows.size(); ++i)
            merged = mergeChunks(merged, windows[i]);
        // A stable sort keeps tokens of the same frame in their merged order.
        std::stable_sort(merged.begin(), merged.end(),
            [](const Token& a, const Token& b) { return a.timestamp < b.timestamp; });
    }
    std::vector<int64_t> ids, frames, durations;
    std::vector<float> confidences;
    for (const auto& token : merged) {
        ids.push_back(token.token);
        frames.push_back(token.timestamp);
        confidences.push_back(token.confidence);
        durations.push_back(token.duration);
    }
    return manager.tokensResult(ids, frames, confidences, durations, totalSamples_, startTime, *manager.vocabulary());
}

ASRResult ChunkProcessor::process(AsrManager& manager, Clock::time_point startTime, const ProgressHandler& progressHandler,
    std::optional<Language> language) const
{
    const auto& config = manager.config();
    auto pool = makeWorkerPool(manager, config.parallelChunkConcurrency());
    // Falls back to the given manager as the single worker.
    if (!pool)
        pool.emplace(manager);
    const auto models = manager.asrModels();
    const std::optional<AsrModelVersion> version = models ? std::optional(models->version()) : std::nullopt;
    const int64_t decoderLayers = models ? models->decoderLayers() : 2;

    // The dual decode path replaces everything below, for v3 without mel context only; it shares
    // the pool made above.
    if (config.dualDecodeArbitration && !config.melChunkContext && version == AsrModelVersion::v3)
        return processWithDualDecodeArbitration(manager, *pool, decoderLayers, maxModelSamples, startTime, progressHandler,
            language);

    const auto geometry = windowGeometry(config.melChunkContext, version);
    const bool alignToSilence = (version == AsrModelVersion::v3 && !config.melChunkContext) || geometry.warmupSamples > 0;
    const auto starts = alignToSilence
        ? silenceAlignedChunkStarts(
              geometry.chunkSamples, geometry.strideSamples, geometry.warmupSamples > 0, geometry.warmupSamples)
        : fixedChunkStarts(geometry.strideSamples);

    std::vector<std::optional<std::vector<Token>>> results;
    std::deque<size_t> freeWorkers;
    for (size_t i = 0; i < pool->size(); ++i)
        freeWorkers.push_back(i);
    int64_t inFlight = 0;
    ChunkTaskGroup group(pool->size());
    const auto collectOne = [&] {
        if (inFlight <= 0)
            return;
        auto finished = group.next();
        // Indexed by window number, because the group may hand back a later window first.
        results[static_cast<size_t>(finished.index)] = std::move(finished.tokens);
        freeWorkers.push_back(static_cast<size_t>(finished.workerIndex));
        --inFlight;
    };

    int64_t start = starts.front().start;
    bool useWarmup = starts.front().useWarmupPrefix;
    int64_t windowNumber = 0;
    while (start < totalSamples_) {
        platform::checkCancellation();
        // The first window has no audio before it, and a later one cannot reach back past sample
        // 0, hence the minimum.
        const int64_t prefix = windowNumber > 0 && useWarmup ? std::min(start, geometry.warmupSamples) : 0;
        // The prefix counts against the window's size. With a chunk of 100 samples, a warm-up of
        // 20 and a frame of 10, a window starting at 80 gets length 80 and reads 60 to 160, still
        // 100 samples. The floor of one frame makes sure the window moves past its start.
        const int64_t length = std::max(geometry.chunkSamples - prefix, frameSamples);
        const int64_t end = start + length;
        const int64_t clampedEnd = std::min(end, totalSamples_);
        if (clampedEnd <= start)
            break;
        ChunkWindow window;
        window.index = windowNumber;
        // Context and warm-up prefix exclude each other, so the maximum on the next line simply
        // picks the one in use.
        window.contextSamples = windowNumber == 0 || prefix > 0 ? 0 : geometry.contextSamples;
        window.readStart = start - std::max(window.contextSamples, prefix);
        window.samples = readSamples(window.readStart, clampedEnd - window.readStart);
        // Uses the end before clamping, so a window ending exactly at the last sample is also the
        // last one.
        window.isLastChunk = end >= totalSamples_;
        // The prefix is decoded only to warm up; the decoder is told the global frame where this
        // window's own audio begins.
        if (prefix > 0)
            window.emitFromGlobalFrame = start / frameSamples;

        if (freeWorkers.empty())
            collectOne();
        if (freeWorkers.empty())
            freeWorkers.push_back(0);
        const size_t workerIndex = freeWorkers.front();
        freeWorkers.pop_front();
        // The slot must exist before the launch, since collectOne writes to it by index.
        results.emplace_back();
        AsrManager& worker = (*pool)[workerIndex];
        // The window is moved into the task, but the worker is held by reference; the pool is
        // declared before the group and so is destroyed after it.
        group.launch(workerIndex, [&worker, window = std::move(window), decoderLayers, language, workerIndex] {
            return decodeWindow(worker, window, decoderLayers, maxModelSamples, language, static_cast<int64_t>(workerIndex));
        });
        ++inFlight;
        ++windowNumber;

        // Reports how far windows have been launched, not decoded. The last window reports
        // nothing, so the handler gets no 1.0 from this loop.
        if (progressHandler && end < totalSamples_)
            progressHandler(std::clamp(static_cast<double>(clampedEnd) / static_cast<double>(totalSamples_), 0.0, 1.0));
        if (end >= totalSamples_)
            break;
        if (static_cast<size_t>(windowNumber) < starts.size()) {
            start = starts[static_cast<size_t>(windowNumber)].start;
            useWarmup = starts[static_cast<size_t>(windowNumber)].useWarmupPrefix;
        } else {
            // Past the planned starts, windows go on at the plain stride without warm-up.
            start += geometry.strideSamples;
            useWarmup = false;
        }
        // Waits for a worker before the next window's samples are read, which bounds the audio
        // held in memory.
        if (freeWorkers.empty() && inFlight > 0)
            collectOne();
    }
    // Collects the windows still running, checking for cancellation before each wait.
    while (inFlight > 0) {
        platform::checkCancellation();
        collectOne();
    }

    std::vector<std::vector<Token>> windows;
    windows.reserve(results.size());
    for (auto& tokens : results)
        windows.push_back(tokens ? std::move(*tokens) : std::vector<Token>{});
    return assembleResult(manager, windows, startTime);
}

} // namespace zerrant
