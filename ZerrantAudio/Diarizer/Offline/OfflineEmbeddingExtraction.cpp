// The streaming half of OfflineEmbeddingExtractor: windows from the
// segmentation stream through FBank, one masked embedding per qualifying
// local speaker, and their PLDA rows.
#include "ZerrantAudio/Diarizer/Offline/OfflineEmbeddingExtractor.h"

#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Diarizer/Offline/FrameWeightInterpolator.h"
#include "ZerrantAudio/Diarizer/Offline/FreeMemory.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineStageLogging.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>

namespace zerrant {

namespace {

using Clock = std::chrono::steady_clock;

// Weights above this count as active when finding overlap and a mask's first and last frame; the
// sums use the raw weights.
constexpr float kActive = 0.001F;

// A window whose audio waits in the current FBank batch.
struct OfflineChunkBatchInfo {
    int64_t chunkIndex = 0;
    double chunkOffsetSeconds = 0.0;
    double frameDuration = 0.0;
    FrameMatrix speakerWeights;
};

// An embedding waiting for its PLDA row.
struct OfflineEmbeddingPending {
    TimedEmbedding embedding; // everything but rho128
};

// A window's slot whose mask qualified, waiting for its embedding.
struct Qualified {
    int64_t slot = 0;
    std::vector<float> mask; // the chosen mask, before resampling
    float total = 0.0F;
    std::vector<float> embedding;
    bool computed = false; // not reused from the cache
};

// The last mask and embedding of one local speaker slot.
struct CachedSpeakerEmbedding {
    // Kept as chosen, before resampling, since reusable compares masks at that length.
    std::vector<float> mask;
    std::vector<float> embedding;
};

float sum(std::span<const float> values)
{
    return std::accumulate(values.begin(), values.end(), 0.0F);
}

// Whether the cached embedding may stand for `mask` under the threshold.
bool reusable(const CachedSpeakerEmbedding& cached, const std::vector<float>& mask, float threshold)
{
    // Cosine similarity of the two masks. For [1, 1, 0, 0] against [1, 1, 1, 0] the dot product is
    // 2 and the norms multiply to about 2.45, giving 0.82: reused at a threshold of 0.8, computed
    // at 0.9.
    float dot = 0.0F;
    float a = 0.0F;
    float b = 0.0F;
    const bool comparable = !cached.mask.empty() && cached.mask.size() == mask.size();
    if (comparable) {
        for (size_t i = 0; i < mask.size(); ++i) {
            dot += mask[i] * cached.mask[i];
            a += mask[i] * mask[i];
            b += cached.mask[i] * cached.mask[i];
        }
    }
    const float denominator = std::sqrt(a) * std::sqrt(b);
    // Masks of different length, or without weight, have no similarity; they pass just when the
    // threshold is 0 or less.
    if (!comparable || !(denominator > 0.0F))
        return threshold <= 0.0F;
    const float similarity = dot / denominator;
    return similarity >= threshold; // NaN computes afresh
}

// Bounded conversion of a non-negative Double to a count.
int64_t truncatedCount(double value, int64_t limit)
{
    if (!(value > 0.0))
        return 0;
    // Compared with the limit before the cast, because converting a double beyond the int64_t
    // range is undefined. 16.7 becomes 16; NaN was turned into 0 above.
    return value >= static_cast<double>(limit) ? limit : static_cast<int64_t>(value);
}

// Timings and counters for the closing debug lines; no result depends on them. valid includes
// embeddings reused from the cache, which skipped counts separately, and evaluations includes
// rejected slots.
struct Stage {
    Clock::duration fbank{}, maskPreparation{}, resampling{}, embedding{}, plda{};
    int64_t windows = 0, fbankBatches = 0, pldaBatches = 0;
    int64_t evaluations = 0, valid = 0, fallback = 0, empty = 0, skipped = 0;
    double activeFrames = 0.0;
};

double ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double ratio(double total, int64_t count)
{
    return count > 0 ? total / static_cast<double>(count) : 0.0;
}

} // namespace

// Drives the whole extraction: windows gather until a FBank batch is full, runBatch turns them
// into features, evaluate makes embeddings from those, and flushPlda completes the records and
// appends them to result. Records come out in window order, then slot order. The loop runs until
// receive yields nothing; an exception drops what was gathered so far.
std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& source,
    platform::ChannelReceiver<SegmentationChunk>& chunks) const
{
    const auto& settings = config.segmentation;
    const int64_t windowSamples = std::max<int64_t>(config.chunkSize(), 1);
    const int64_t embeddingBatch = std::max<int64_t>(1, std::min(config.embedding.batchSize, modelBatchLimit));
    const int64_t fbankBatch = std::min<int64_t>(modelBatchLimit, 32);
    // Null when another skip strategy is configured, and then the cache is neither read nor
    // filled.
    const auto* similarity = std::get_if<OfflineDiarizerConfig::MaskSimilarity>(&config.embedding.skipStrategy);

    std::vector<TimedEmbedding> result;
    result.reserve(static_cast<size_t>(std::max<int64_t>(config.embedding.batchSize, 1) * 8));
    // One buffer for successive windows; makeAudioArray copies from it, so it can be refilled
    // while earlier windows wait.
    std::vector<float> window(static_cast<size_t>(windowSamples), 0.0F);
    std::vector<platform::MultiArray> pendingAudio;
    std::vector<OfflineChunkBatchInfo> pendingInfo;
    pendingAudio.reserve(static_cast<size_t>(fbankBatch));
    pendingInfo.reserve(static_cast<size_t>(fbankBatch));
    std::vector<std::vector<float>> pendingEmbeddings;
    std::vector<OfflineEmbeddingPending> pendingRecords;
    // Keyed by local speaker slot and emptied after each FBank batch, so an embedding is reused
    // just between windows of the same batch.
    std::map<int64_t, CachedSpeakerEmbedding> cache;
    std::optional<FrameWeightInterpolator> plan; // kept while window lengths repeat
    int64_t planSource = 0;
    const int64_t totalSamples = source.sampleCount();
    Stage stage;

    warmUpOrLog([this] { warmup(); }, logger, "Embedding warmup skipped due to error: ");

    // pendingEmbeddings and pendingRecords grow and empty together. Row i of the transform belongs
    // to record i, so a differing row count has to be refused.
    auto flushPlda = [&] {
        if (pendingRecords.empty())
            return;
        const auto started = Clock::now();
        auto rows = pldaTransform.transform(pendingEmbeddings);
        stage.plda += Clock::now() - started;
        ++stage.pldaBatches;
        if (rows.size() != pendingRecords.size())
            throw OfflineDiarizationError::processingFailed("PldaRho batch size mismatch (expected "
                + std::to_string(pendingRecords.size()) + ", got " + std::to_string(rows.size()) + ")");
        for (size_t i = 0; i < rows.size(); ++i) {
            auto& embedding = pendingRecords[i].embedding;
            embedding.rho128 = std::move(rows[i]);
            result.push_back(std::move(embedding));
        }
        pendingRecords.clear();
        pendingEmbeddings.clear();
    };

    // Turns one window's features into pending records in three passes: choose and resample a mask
    // for each slot, compute the embeddings not taken from the cache, then build the records.
    auto evaluate = [&](const OfflineChunkBatchInfo& info, const platform::MultiArray& features) {
        const auto& weights = info.speakerWeights;
        const int64_t frames = weights.frames();
        const int64_t speakers = weights.columns();
        if (frames == 0 || speakers == 0)
            return;
        // Least clean weight before the full mask is preferred. 0.5 s at 0.03 s per frame gives
        // 16.67, truncated to 16; the minimum is 1, also when the frame duration is not positive.
        float minFrames = 1.0F;
        if (info.frameDuration > 0.0)
            minFrames = static_cast<float>(std::max<int64_t>(
                1, truncatedCount(config.embedding.minSegmentDurationSeconds / info.frameDuration, INT32_MAX)));
        std::vector<bool> overlap(static_cast<size_t>(frames), false);
        if (config.embedding.excludeOverlap) {
            for (int64_t f = 0; f < frames; ++f) {
                const auto row = weights.row(f);
                overlap[f] = std::count_if(row.begin(), row.end(), [](float w) { return w > kActive; }) >= 2;
            }
        }
        std::vector<Qualified> qualified;
        std::vector<std::vector<float>> masks; // resampled, of the slots to compute
        for (int64_t s = 0; s < speakers; ++s) {
            const auto preparing = Clock::now();
            std::vector<float> mask(static_cast<size_t>(frames));
            for (int64_t f = 0; f < frames; ++f)
                mask[f] = weights.at(f, s);
            const float total = sum(mask);
            auto rejected = [&] {
                ++stage.empty;
                stage.maskPreparation += Clock::now() - preparing;
            };
            // Negated so that a NaN sum is rejected along with an empty slot.
            if (!(total > 0.0F)) {
                rejected();
                continue;
            }
            std::vector<float> clean = mask;
            if (config.embedding.excludeOverlap) {
                for (int64_t f = 0; f < frames; ++f)
                    if (overlap[f])
                        clean[f] = 0.0F;
            }
            const float cleanTotal = sum(clean);
            // The clean mask must hold weight worth a fifth of the window's frames, or the slot is
            // dropped before the fallback below is considered. Of 100 frames, a clean total of 15
            // is rejected.
            if (cleanTotal < static_cast<float>(frames) * 0.2F) {
                rejected();
                continue;
            }
            // The full mask, overlaps included, stands in when the clean one falls short of
            // minFrames. That takes a minimum above the fifth just tested: with 100 frames and a
            // minimum of 30, a clean total of 25 passes the first test and then takes the full
            // mask.
            const bool useFull = cleanTotal < minFrames;
            const std::vector<float>& chosen = useFull ? mask : clean;
            const float chosenTotal = useFull ? total : cleanTotal;
            if (useFull)
                ++stage.fallback;
            if (!(chosenTotal > 0.0F)) {
                rejected();
                continue;
            }
            const auto prepared = Clock::now();
            stage.maskPreparation += prepared - preparing;

            std::vector<float> resampled;
            if (static_cast<int64_t>(chosen.size()) == weightFrameCount) {
                resampled = chosen;
            } else {
                // The target length is fixed, so the plan needs rebuilding just when the source
                // length changes.
                if (!plan || planSource != static_cast<int64_t>(chosen.size())) {
                    planSource = static_cast<int64_t>(chosen.size());
                    plan.emplace(planSource, weightFrameCount);
                }
                resampled = plan->apply(chosen);
            }
            const auto resampledAt = Clock::now();
            stage.resampling += resampledAt - prepared;
            // A mask that loses its weight in resampling is dropped like an empty one.
            if (resampled.empty() || !(sum(resampled) > 0.0F)) {
                ++stage.empty;
                continue;
            }

            const auto cached = similarity ? cache.find(s) : cache.end();
            // Keeps the mask at its original frame count: the frame range, the cached copy and
            // frameWeights come from it, not from the resampled one.
            Qualified entry{s, chosen, chosenTotal, {}, false};
            if (similarity && cached != cache.end() && reusable(cached->second, chosen, similarity->threshold)) {
                entry.embedding = cached->second.embedding;
                ++stage.skipped;
            } else {
                entry.computed = true;
                // masks fills in the same order as the computed entries of qualified, which the
                // next counter below relies on.
                masks.push_back(std::move(resampled));
            }
            qualified.push_back(std::move(entry));
        }

        // Every computed mask of the window in one go: the model sees the
        // window's features once, not once per speaker.
        if (!masks.empty()) {
            const auto started = Clock::now();
            auto embeddings = computeEmbeddings(features, masks);
            stage.embedding += Clock::now() - started;
            // Embeddings come back in mask order, and reused entries are passed over. If slots 0
            // and 2 are computed and slot 1 is reused, embeddings[1] goes to slot 2.
            size_t next = 0;
            for (auto& entry : qualified)
                if (entry.computed)
                    entry.embedding = std::move(embeddings[next++]);
        }

        for (auto& entry : qualified) {
            const auto& chosen = entry.mask;
            // Reused entries do not overwrite the cache, so later masks are compared with the mask
            // the embedding was really computed from. This has to precede the move of
            // entry.embedding below.
            if (similarity && entry.computed)
                cache.insert_or_assign(entry.slot, CachedSpeakerEmbedding{chosen, entry.embedding});
            const auto first = std::find_if(chosen.begin(), chosen.end(), [](float w) { return w > kActive; });
            const auto last = std::find_if(chosen.rbegin(), chosen.rend(), [](float w) { return w > kActive; });
            const int64_t startFrame = first == chosen.end() ? 0 : first - chosen.begin();
            // Inclusive index of the last active frame. For [0, 0.6, 0.9, 0, 0] the start is 1 and
            // the reverse search stops two steps in, giving 5 - 2 - 1 = 2.
            const int64_t endFrame = first == chosen.end() ? startFrame : static_cast<int64_t>(chosen.rend() - last) - 1;
            ++stage.valid;
            stage.activeFrames += entry.total;
            TimedEmbedding record;
            record.chunkIndex = info.chunkIndex;
            record.speakerIndex = entry.slot;
            record.startFrame = startFrame;
            record.endFrame = endFrame;
            if (keepsFrameWeights)
                record.frameWeights = chosen;
            // With frames 1 to 2, 0.5 s per frame and an offset of 10 s, the record runs from 10.5
            // s to 11.5 s; the + 1 below puts the end at the close of the last frame.
            record.startTime = info.chunkOffsetSeconds + static_cast<double>(startFrame) * info.frameDuration;
            record.endTime = info.chunkOffsetSeconds + static_cast<double>(endFrame + 1) * info.frameDuration;
            record.embedding256 = entry.embedding;
            pendingEmbeddings.push_back(std::move(entry.embedding));
            pendingRecords.push_back({std::move(record)});
            if (static_cast<int64_t>(pendingRecords.size()) == embeddingBatch)
                flushPlda();
        }
        stage.evaluations += speakers;
    };

    // Processes the waiting windows, a full batch or the final remainder, then resets the batch
    // state. Pending PLDA records carry over to the next batch.
    auto runBatch = [&] {
        if (pendingAudio.empty())
            return;
        platform::checkCancellation();
        const auto started = Clock::now();
        const auto features = runFBankBatch(pendingAudio);
        stage.fbank += Clock::now() - started;
        ++stage.fbankBatches;
        if (features.size() != pendingInfo.size())
            throw OfflineDiarizationError::processingFailed("FBANK batch produced mismatched output count ("
                + std::to_string(features.size()) + " vs " + std::to_string(pendingInfo.size()) + ")");
        for (size_t i = 0; i < pendingInfo.size(); ++i)
            evaluate(pendingInfo[i], features[i]);
        cache.clear();
        pendingAudio.clear();
        pendingInfo.clear();
        // A batch's features and predictions are gone; what they used goes
        // back to the system before the next batch scatters its own.
        releaseFreeMemory();
    };

    while (auto chunk = chunks.receive()) {
        platform::checkCancellation();
        const auto& weights = chunk->speakerWeights;
        if (weights.frames() == 0)
            continue;
        // A chunk without a positive duration has its frames spread evenly over the window: 10 s
        // over 500 frames gives 0.02 s.
        const double frameDuration = chunk->frameDuration > 0.0
            ? chunk->frameDuration
            : settings.windowDurationSeconds / static_cast<double>(weights.frames());
        // A non-finite offset is replaced by laying windows end to end.
        const double offset = std::isfinite(chunk->chunkOffsetSeconds)
            ? chunk->chunkOffsetSeconds
            : settings.windowDurationSeconds * static_cast<double>(chunk->chunkIndex);
        // 2.5 s at 16000 Hz is sample 40000. Negative offsets become 0, and those past the end
        // become totalSamples, which the check below skips.
        const int64_t start
            = std::clamp<int64_t>(truncatedCount(offset * static_cast<double>(settings.sampleRate), totalSamples), 0, totalSamples);
        // Subtracting first avoids overflow in start + windowSamples. With 100000 samples, start
        // 40000 and a window of 160000, 60000 remain and end is 100000.
        const int64_t end = totalSamples - start < windowSamples ? totalSamples : start + windowSamples;
        if (end <= start)
            continue;
        std::fill(window.begin(), window.end(), 0.0F);
        source.copySamples(window.data(), start, windowSamples);
        pendingAudio.push_back(makeAudioArray(window.data(), end - start));
        ++stage.windows;
        pendingInfo.push_back({chunk->chunkIndex, offset, frameDuration, weights});
        if (static_cast<int64_t>(pendingAudio.size()) == fbankBatch)
            runBatch();
    }
    // The remaining windows go first, since they may add records that the last PLDA flush must
    // take.
    runBatch();
    flushPlda();

    if (stage.valid == 0) {
        logger.debug("Embedding extractor produced no valid speaker masks");
    } else {
        logger.debug("Embedding masks generated: " + std::to_string(result.size()) + " (meanActiveFrames="
            + platform::fixedText(stage.activeFrames / static_cast<double>(stage.valid), 2) + ", fallbackMasks="
            + std::to_string(stage.fallback) + ", emptyMasks=" + std::to_string(stage.empty) + ")");
    }
    if (stage.windows > 0) {
        std::string line = "Embedding timings: fbankTotal=" + platform::fixedText(ms(stage.fbank), 2)
            + "ms (perWindow=" + platform::fixedText(ratio(ms(stage.fbank), stage.windows), 3)
            + "ms), maskPrepTotal=" + platform::fixedText(ms(stage.maskPreparation), 2)
            + "ms (perEval=" + platform::fixedText(ratio(ms(stage.maskPreparation), stage.evaluations), 3)
            + "ms), resampleTotal=" + platform::fixedText(ms(stage.resampling), 2)
            + "ms (perValid=" + platform::fixedText(ratio(ms(stage.resampling), stage.valid), 3)
            + "ms), embeddingTotal=" + platform::fixedText(ms(stage.embedding), 2)
            + "ms (perValid=" + platform::fixedText(ratio(ms(stage.embedding), stage.valid), 3)
            + "ms), pldaTotal=" + platform::fixedText(ms(stage.plda), 2)
            + "ms (perValid=" + platform::fixedText(ratio(ms(stage.plda), stage.valid), 3) + "ms), batches(fbank="
            + std::to_string(stage.fbankBatches) + ", plda=" + std::to_string(stage.pldaBatches) + ")";
        if (stage.skipped > 0)
            line += ", skipped=" + std::to_string(stage.skipped) + "/" + std::to_string(stage.valid);
        logger.debug(line);
        writeProfilingLog(line, logger);
    }
    return result;
}

} // namespace zerrant
