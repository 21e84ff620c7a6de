/*
 * Cuts a recording into fixed-length, possibly overlapping windows, runs the segmentation model on
 * them in batches and decodes the scores into speaker weights per frame. process first warms the
 * model up, then repeats one cycle until no window start is left: choose starts, fill a pooled
 * input array, predict, check the output's shape, decode. Each decoded window is appended to the
 * result and, while the handler wants more, handed on at once, so a later stage can begin before
 * segmentation ends. A single scratch window carries overlapping samples from one window to the
 * next, which requires windows to be filled in start order.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineSegmentationProcessor.h"

#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineStageLogging.h"
#include "ZerrantAudio/ML/ANEMemoryUtils.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Log/Signpost.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

namespace zerrant {

namespace {

constexpr int64_t kMaxBatch = 32;
// The constraint lookup, the warmup and the real predictions all use this name, so they must agree
// on it.
constexpr const char* kSegmentationInput = "audio";

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// "segments", else "log_probs", else the first array among the outputs.
std::optional<platform::MultiArray> segmentationOutput(const platform::DictionaryFeatureProvider& output)
{
    for (const char* name : {"segments", "log_probs"}) {
        if (auto array = output.multiArray(name))
            return array;
    }
    for (const auto& name : output.featureNames()) {
        if (auto array = output.multiArray(name))
            return array;
    }
    return std::nullopt;
}

// Two names give ["a", "b"]; an empty list gives [].
std::string quotedNames(const std::vector<std::string>& names)
{
    std::string text = "[";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i > 0 ? ", \"" : "\"") + names[i] + "\"";
    return text + "]";
}

} // namespace

OfflineSegmentationProcessor::OfflineSegmentationProcessor()
    : logger(librarySubsystem, "OfflineSegmentation")
    , memoryOptimizer(std::make_shared<ANEMemoryOptimizer>())
    , powerset(PowersetDecoding::powerset())
{
}

// Searches downwards for the largest batch the model's input accepts: if it allows 1 or 16
// windows, wanted = 32 gives 16 and wanted = 8 gives 1. Without an array constraint, wanted is
// returned as it is; 1 is the fallback and is not itself tested.
int64_t OfflineSegmentationProcessor::batchLimit(const platform::CompiledModel& model, int64_t chunkSize, int64_t wanted)
{
    const auto* input = model.modelDescription().input(kSegmentationInput);
    if (!input || !input->multiArrayConstraint)
        return wanted;
    for (int64_t n = wanted; n > 1; --n) {
        if (input->multiArrayConstraint->allows({n, 1, chunkSize}))
            return n;
    }
    return 1;
}

SegmentationOutput OfflineSegmentationProcessor::process(const AudioSampleSource& source, const platform::CompiledModel& model,
    const OfflineDiarizerConfig& config, const ChunkHandler& chunkHandler) const
{
    const int64_t totalSamples = source.sampleCount();
    // Checked before any model work; it also ensures that the loop below fills at least one
    // window.
    if (totalSamples < 1)
        throw OfflineDiarizationError::noSpeechDetected();
    const auto& settings = config.segmentation;
    const int64_t chunkSize = config.chunkSize();
    const int64_t stepSize = config.stepSize();
    if (chunkSize < 1)
        throw OfflineDiarizationError::invalidConfiguration("segmentation window holds no samples");
    logger.debug("Offline segmentation: chunkSize=" + std::to_string(chunkSize) + ", stepSize=" + std::to_string(stepSize)
        + ", totalSamples=" + std::to_string(totalSamples));

    PowersetDecoding::Statistics statistics(powerset.size());
    Clock::duration preparationTotal{};
    Clock::duration predictionTotal{};
    // Lives outside the batch loop, so the first window of a batch can reuse samples from the last
    // window of the batch before.
    std::vector<float> scratch(static_cast<size_t>(chunkSize), 0.0F);
    std::vector<int64_t> starts;
    starts.reserve(kMaxBatch);

    warmUpOrLog(
        [&] {
            const auto warm = memoryOptimizer->getPooledBuffer("offline_segmentation_warmup_" + std::to_string(chunkSize),
                {1, 1, chunkSize}, platform::MultiArrayDataType::float32);
            // Filled explicitly, so the warmup runs on zeros whatever the pooled buffer held.
            ANEMemoryUtils::fill(warm, 0.0);
            model.prediction(platform::DictionaryFeatureProvider{{kSegmentationInput, warm}});
        },
        logger, "Segmentation warmup skipped due to error: ");
    platform::checkCancellation();

    SegmentationOutput output;
    output.numSpeakers = PowersetDecoding::speakerSlots;
    const platform::Logger signposter(offlineSignpostSubsystem, pointsOfInterestCategory);
    int64_t nextStart = 0;
    int64_t previousStart = 0;
    // Until this is set, previousStart = 0 is only a placeholder and scratch holds no window to
    // reuse.
    bool filledBefore = false;
    int64_t windowsFilled = 0;
    bool delivering = static_cast<bool>(chunkHandler);

    while (true) {
        starts.clear();
        // As many of the windows left (up to 32) as the model's input takes at once.
        const int64_t left = nextStart < totalSamples ? (totalSamples - nextStart - 1) / stepSize + 1 : 0;
        // Worked out anew for each batch, because a smaller remainder needs a size the model takes
        // too: 40 windows on a model allowing 1 or 32 run as one batch of 32, then eight of 1.
        const int64_t batchMax = left > 0 ? batchLimit(model, chunkSize, std::min(left, kMaxBatch)) : 0;
        int64_t start = nextStart;
        while (start < totalSamples && static_cast<int64_t>(starts.size()) < batchMax) {
            starts.push_back(start);
            // Saturates instead of overflowing; the maximum is never below totalSamples, so the
            // loop then ends.
            start = start > std::numeric_limits<int64_t>::max() - stepSize ? std::numeric_limits<int64_t>::max()
                                                                             : start + stepSize;
        }
        nextStart = start;
        // The normal way out: every start below totalSamples has been processed.
        if (starts.empty())
            break;
        const auto n = static_cast<int64_t>(starts.size());
        // The key includes both varying dimensions, so one key always stands for one shape,
        // including that of a smaller last batch.
        const auto input = memoryOptimizer->getPooledBuffer(
            "offline_segmentation_audio_" + std::to_string(n) + "_" + std::to_string(chunkSize), {n, 1, chunkSize},
            platform::MultiArrayDataType::float32);

        const auto preparing = Clock::now();
        float* slots = input.data<float>();
        for (int64_t i = 0; i < n; ++i) {
            const int64_t s = starts[static_cast<size_t>(i)];
            // Reuse is valid only if scratch holds the window exactly one step earlier. With
            // chunkSize 10 and stepSize 4, samples 4–9 of the old window move to 0–5 and four new
            // ones follow.
            if (filledBefore && stepSize < chunkSize && s == previousStart + stepSize) {
                // Overlapping windows: keep the tail, read only the new samples.
                const int64_t keep = chunkSize - stepSize;
                // The ranges overlap, but a forward copy to a lower position reads each sample
                // before overwriting it.
                std::copy(scratch.begin() + stepSize, scratch.end(), scratch.begin());
                // Negative once the kept tail already passes the end of the audio: 12 samples in
                // all, s = 8 and keep = 6 give −2. Nothing is read then, and the tail already ends
                // in the zeros padded earlier.
                const int64_t fresh = std::min(totalSamples - (s + keep), stepSize);
                if (fresh > 0)
                    source.copySamples(scratch.data() + keep, s + keep, fresh);
                std::fill(scratch.begin() + keep + std::max<int64_t>(fresh, 0), scratch.end(), 0.0F);
            } else {
                // The last window may run past the audio; the remainder is zeroed so no samples of
                // an earlier window stay behind.
                const int64_t available = std::max<int64_t>(std::min(totalSamples - s, chunkSize), 0);
                source.copySamples(scratch.data(), s, available);
                std::fill(scratch.begin() + available, scratch.end(), 0.0F);
            }
            // Row starts follow the array's own stride, which need not equal chunkSize.
            std::copy(scratch.begin(), scratch.end(), slots + i * input.strides()[0]);
            previousStart = s;
            filledBefore = true;
        }
        preparationTotal += Clock::now() - preparing;
        windowsFilled += n;

        platform::DictionaryFeatureProvider features{{kSegmentationInput, input}};
        platform::SignpostInterval interval(signposter, "Segmentation Model Prediction");
        // Checked right before the prediction, so a cancelled run does not start another one.
        platform::checkCancellation();
        const auto predicting = Clock::now();
        const auto prediction = model.prediction(features);
        predictionTotal += Clock::now() - predicting;
        interval.end();

        const auto array = segmentationOutput(prediction);
        if (!array)
            throw OfflineDiarizationError::processingFailed(
                "Segmentation model missing expected multiarray output. Available: " + quotedNames(prediction.featureNames()));
        const auto& shape = array->shape();
        // The last two axes are frames and classes. A leading axis, if present, is the batch;
        // without it the output counts as one window.
        if ((shape.size() != 2 && shape.size() != 3) || shape[shape.size() - 1] < 1 || shape[shape.size() - 2] < 1)
            throw OfflineDiarizationError::processingFailed("Unexpected segmentation output shape " + platform::shapeText(shape));
        const int64_t batch = shape.size() == 3 ? shape[0] : 1;
        const int64_t frames = shape[shape.size() - 2];
        const int64_t classes = shape[shape.size() - 1];
        // Too few rows is an error, while surplus rows are ignored because decoding stops at n.
        if (batch < n)
            throw OfflineDiarizationError::processingFailed("Segmentation output holds " + std::to_string(batch)
                + " windows for " + std::to_string(n) + " inputs");
        PowersetDecoding::checkClassCount(classes, powerset, logger);
        // The window's length spread over its frames: 10 s and 500 frames give 0.02 s. Each batch
        // overwrites it, so one value serves the whole result.
        output.frameDuration = settings.windowDurationSeconds / static_cast<double>(frames);
        output.numFrames = frames;
        // Converted from the array's own element type and strides.
        const auto scores = array->toVector<float>();

        // Rows are in the order of starts, so windows are stored and delivered by time; window b's
        // scores begin at b * frames * classes.
        for (int64_t b = 0; b < n; ++b) {
            const double offset = static_cast<double>(starts[static_cast<size_t>(b)]) / static_cast<double>(settings.sampleRate);
            auto window = PowersetDecoding::decodeWindow(std::span<const float>(scores).subspan(
                                                             static_cast<size_t>(b * frames * classes), static_cast<size_t>(frames * classes)),
                frames, classes, powerset, settings.speechOnsetThreshold, statistics);
            // Offsets and weights are appended once per window, so the same index means the same
            // window in both, as reconstruct expects.
            output.chunkOffsets.push_back(offset);
            if (keepsLogProbs)
                output.logProbs.push_back(window.logProbs);
            output.speakerWeights.push_back(window.speakerWeights);
            if (delivering) {
                // numChunks has not been raised yet, so it is this window's zero-based index.
                const SegmentationChunk chunk{output.numChunks, offset, output.frameDuration, window.logProbs, window.speakerWeights};
                // A true result ends delivery only; the remaining windows are still segmented and
                // stored.
                if (chunkHandler(chunk))
                    delivering = false;
            }
            if (output.numChunks == 0)
                PowersetDecoding::logFirstWindowCounts(window.speakerWeights, settings.speechOnsetThreshold, logger);
            ++output.numChunks;
        }
        // Also notices a cancellation that arrived while the windows were being decoded or
        // delivered.
        platform::checkCancellation();
    }

    PowersetDecoding::logStatistics(statistics, output.numChunks, output.numFrames, output.frameDuration, logger);
    const double preparation = milliseconds(preparationTotal);
    const double predictionMs = milliseconds(predictionTotal);
    // At least 1 here, so the per-window averages do not divide by zero.
    const auto windows = static_cast<double>(windowsFilled);
    const std::string timings = "Segmentation timings: windows=" + std::to_string(windowsFilled) + " prepareTotal="
        + platform::fixedText(preparation, 2) + "ms (perWindow=" + platform::fixedText(preparation / windows, 4) + "ms) predictionTotal="
        + platform::fixedText(predictionMs, 2) + "ms (perWindow=" + platform::fixedText(predictionMs / windows, 4) + "ms)";
    logger.debug(timings);
    writeProfilingLog(timings, logger);
    return output;
}

} // namespace zerrant
