/*
 * Advances the streaming state after each model call and decides what the speaker cache remembers.
 * A chunk's own frames enter the FIFO; when that overflows, its oldest frames first feed the
 * silence profile and then move to the speaker cache. A cache that outgrows its limit is
 * compressed: frames are scored per speaker, the best are kept and silence fills the slots set
 * aside for it. The updater itself holds only the configuration, so the caller's state object
 * carries everything between calls, and embeddings, predictions and lengths in it must stay in
 * step.
 */
#include "ZerrantAudio/Diarizer/Streaming/SortformerStateUpdater.h"

#include "ZerrantAudio/Diarizer/Streaming/SortformerError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace zerrant {

namespace {

// Marks a score as disabled. Adding a boost to it leaves it at minus infinity, so a disabled frame
// cannot come back.
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
// Marks the silence padding, which outranks every finite score.
constexpr float plusInfinity = std::numeric_limits<float>::infinity();
constexpr float ln2 = 0.6931472f;
constexpr float ln4 = 1.3862944f;

// Gives the needed count before the available one, as in "88 > 60", both in floats rather than
// frames.
std::string shortage(const char* what, int64_t needed, size_t available)
{
    return std::string(what) + std::to_string(needed) + " > " + std::to_string(available);
}

// values must not point into to, since the insert may reallocate it.
void append(std::vector<float>& to, std::span<const float> values)
{
    to.insert(to.end(), values.begin(), values.end());
}

void dropFront(std::vector<float>& values, size_t count)
{
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(count, values.size())));
}

} // namespace

SortformerStateUpdater::SortformerStateUpdater(SortformerConfig config)
    : config_(std::move(config))
{
}

// preds runs in the order cache, FIFO, left context, own frames, right context, with k values per
// frame; chunk holds embeddings for the last three parts only. The size checks come before the
// FIFO embeddings and the lengths change, so a throw leaves those as they were.
StreamingUpdateResult SortformerStateUpdater::streamingUpdate(SortformerStreamingState& state,
    std::span<const float> chunk, std::span<const float> preds, int64_t leftContext, int64_t rightContext) const
{
    const int64_t d = config_.preEncoderDims;
    const int64_t k = config_.numSpeakers;
    const int64_t cached = state.spkcacheLength;
    const int64_t queued = state.fifoLength;
    const int64_t lc = leftContext;
    const int64_t rc = rightContext;

    if (queued >= 1) {
        const int64_t needed = (cached + queued) * k;
        if (static_cast<int64_t>(preds.size()) < needed)
            throw SortformerError::insufficientPredsLength(
                shortage("Not enough predictions for FIFO in streaming update: ", needed, preds.size()));
        // The model has just predicted the queued frames again with newer context, so these values
        // replace the ones stored earlier. They start after the cache's share of preds.
        state.fifoPreds = std::vector<float>(preds.begin() + cached * k, preds.begin() + needed);
    }

    // A chunk shorter than its contexts has no own frames; it must still
    // hold its left context.
    const int64_t own = std::max<int64_t>(static_cast<int64_t>(chunk.size()) / d - lc - rc, 0);
    const int64_t neededChunk = (lc + own) * d;
    if (static_cast<int64_t>(chunk.size()) < neededChunk)
        throw SortformerError::insufficientChunkLength(
            shortage("Not enough chunk embeddings for streaming update: ", neededChunk, chunk.size()));

    // With 10 cached and 5 queued frames, contexts of 1 and 7, 6 own frames and 4 speakers, the
    // own predictions are values 64 to 87 and the tentative ones 88 to 115.
    const int64_t confirmedEnd = (cached + queued + lc + own) * k;
    const int64_t tentativeEnd = confirmedEnd + rc * k;
    if (static_cast<int64_t>(preds.size()) < confirmedEnd)
        throw SortformerError::insufficientPredsLength(
            shortage("Not enough predictions for chunk in streaming update: ", confirmedEnd, preds.size()));
    if (static_cast<int64_t>(preds.size()) < tentativeEnd)
        throw SortformerError::insufficientPredsLength(
            shortage("Not enough predictions for tentative predictions in streaming update: ", tentativeEnd, preds.size()));

    const auto confirmed = preds.subspan(static_cast<size_t>((cached + queued + lc) * k), static_cast<size_t>(own * k));
    const auto tentative = preds.subspan(static_cast<size_t>(confirmedEnd), static_cast<size_t>(rc * k));

    append(state.fifo, chunk.subspan(static_cast<size_t>(lc * d), static_cast<size_t>(own * d)));
    state.fifoLength = queued + own;
    if (state.fifoPreds)
        append(*state.fifoPreds, confirmed);
    else
        state.fifoPreds = std::vector<float>(confirmed.begin(), confirmed.end());

    if (state.fifoLength > config_.fifoLen) {
        // Pops at least an update period rather than just the excess, so the cache changes in
        // larger, rarer steps. With fifoLen 40, a period of 31 and 46 queued frames, the excess is
        // 6 but 31 are popped and 15 stay.
        const int64_t popped = std::min(state.fifoLength, std::max(state.fifoLength - config_.fifoLen, config_.spkcacheUpdatePeriod));
        // Copied out because dropFront below shifts the remaining values over these.
        const std::vector<float> poppedEmbeddings(state.fifo.begin(), state.fifo.begin() + popped * d);
        auto& fifoPreds = *state.fifoPreds;
        const auto poppedPredsEnd = fifoPreds.begin() + std::min<int64_t>(popped * k, static_cast<int64_t>(fifoPreds.size()));
        const std::vector<float> poppedPreds(fifoPreds.begin(), poppedPredsEnd);

        // Runs before any compression, so the mean silence embedding written into the cache
        // already includes the frames popped now.
        updateSilenceProfile(state, poppedEmbeddings, poppedPreds, popped);
        dropFront(state.fifo, static_cast<size_t>(popped * d));
        state.fifoLength -= popped;
        dropFront(fifoPreds, static_cast<size_t>(popped * k));

        append(state.spkcache, poppedEmbeddings);
        state.spkcacheLength += popped;
        if (state.spkcachePreds)
            append(*state.spkcachePreds, poppedPreds);
        if (state.spkcacheLength > config_.spkcacheLen) {
            // Until the first overflow no predictions are stored for the cache. They are then
            // seeded from this call's values for the frames cached before the pop, followed by the
            // popped ones, which matches the order of the embeddings.
            if (!state.spkcachePreds) {
                std::vector<float> cachePreds(preds.begin(), preds.begin() + cached * k);
                append(cachePreds, poppedPreds);
                state.spkcachePreds = std::move(cachePreds);
            }
            compressSpeakerCache(state);
        }
    }
    return StreamingUpdateResult{{confirmed.begin(), confirmed.end()}, {tentative.begin(), tentative.end()}, k};
}

// Keeps a running mean of the embeddings of silent frames, those whose speaker probabilities add
// up to less than the threshold. With a mean of 2 over 3 frames, a new value of 6 gives (2 × 3 +
// 6) ÷ 4 = 3.
void SortformerStateUpdater::updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embeddings,
    std::span<const float> preds, int64_t frameCount) const
{
    const int64_t d = config_.preEncoderDims;
    const int64_t k = config_.numSpeakers;
    auto& mean = state.meanSilenceEmbedding;
    for (int64_t f = 0; f < frameCount; ++f) {
        float sum = 0;
        for (int64_t s = 0; s < k; ++s)
            if (const auto index = static_cast<size_t>(f * k + s); index < preds.size())
                sum += preds[index];
        // Written as a negation so that a NaN sum is skipped too and cannot spoil the mean.
        if (!(sum < config_.silenceThreshold))
            continue;
        const auto n = static_cast<float>(state.silenceFrameCount);
        for (int64_t i = 0; i < d && i < static_cast<int64_t>(mean.size()); ++i)
            if (const auto index = static_cast<size_t>(f * d + i); index < embeddings.size())
                mean[static_cast<size_t>(i)] = (mean[static_cast<size_t>(i)] * n + embeddings[index]) / (n + 1);
        // Raised only after the whole vector, as every dimension has to be weighted with the same
        // n.
        state.silenceFrameCount += 1;
    }
}

// Scores how clearly one speaker talks alone: the sum works out as ln(2 × p × the product of the
// others' 1 − p), apart from clipping. For two speakers at 0.9 and 0.1 the first gets ln 1.62 ≈
// 0.48; if both are at 0.9, each gets ln 0.18 ≈ −1.71. A score is thus positive when that product
// with p exceeds one half.
std::vector<float> SortformerStateUpdater::logPredScores(std::span<const float> preds, int64_t frameCount) const
{
    const int64_t k = config_.numSpeakers;
    const float threshold = config_.predScoreThreshold;
    const auto count = static_cast<size_t>(frameCount * k);
    std::vector<float> scores(count);
    std::vector<float> logOneMinus(count);
    for (size_t i = 0; i < count; ++i) {
        const float p = i < preds.size() ? preds[i] : 0.0f;
        // The upper clip keeps log1p finite for a probability of 1, as the lower bound two lines
        // on does for the logarithm of 0.
        const float clipped = std::min(std::max(p, 0.0f), 1 - threshold);
        logOneMinus[i] = std::log1p(-clipped);
        scores[i] = std::log(std::max(p, threshold)) - logOneMinus[i] + ln2;
    }
    for (int64_t f = 0; f < frameCount; ++f) {
        float sum = 0;
        for (int64_t s = 0; s < k; ++s)
            sum += logOneMinus[static_cast<size_t>(f * k + s)];
        for (int64_t s = 0; s < k; ++s)
            scores[static_cast<size_t>(f * k + s)] += sum;
    }
    return scores;
}

// Drops non-speech (0.5 or less) outright. Speech with a score of 0 or below, typically overlap,
// is dropped only for a speaker who has at least minPosScores positive frames, so a rarely heard
// speaker keeps such frames. preds is indexed unchecked and must cover frameCount frames.
void SortformerStateUpdater::disableLowScores(std::span<const float> preds, std::vector<float>& scores,
    int64_t frameCount, int64_t minPosScores) const
{
    const int64_t k = config_.numSpeakers;
    std::vector<int64_t> positives(static_cast<size_t>(k), 0);
    for (int64_t f = 0; f < frameCount; ++f)
        for (int64_t s = 0; s < k; ++s) {
            const auto i = static_cast<size_t>(f * k + s);
            if (preds[i] > 0.5f && scores[i] > 0)
                ++positives[static_cast<size_t>(s)];
        }
    // Needs the finished counts, hence a second pass.
    for (int64_t f = 0; f < frameCount; ++f)
        for (int64_t s = 0; s < k; ++s) {
            const auto i = static_cast<size_t>(f * k + s);
            if (preds[i] <= 0.5f || (scores[i] <= 0 && positives[static_cast<size_t>(s)] >= minPosScores))
                scores[i] = minusInfinity;
        }
}

// Lifts each speaker's best k frames so that one dominant voice doesn't crowd the others out of
// the cache. Disabled frames don't use up a place, and a speaker with fewer than k usable frames
// has all of them lifted.
void SortformerStateUpdater::boostTopKScores(std::vector<float>& scores, int64_t numSpeakers, int64_t k,
    int64_t frameCount, float boost)
{
    std::vector<int64_t> frames;
    for (int64_t s = 0; s < numSpeakers; ++s) {
        frames.clear();
        for (int64_t f = 0; f < frameCount; ++f)
            if (scores[static_cast<size_t>(f * numSpeakers + s)] != minusInfinity)
                frames.push_back(f);
        const auto score = [&](int64_t f) { return scores[static_cast<size_t>(f * numSpeakers + s)]; };
        const auto taken = std::min<size_t>(static_cast<size_t>(k), frames.size());
        // Ties go to the earlier frame, which keeps the choice deterministic.
        std::partial_sort(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(taken), frames.end(),
            [&](int64_t a, int64_t b) { return score(a) > score(b) || (score(a) == score(b) && a < b); });
        for (size_t i = 0; i < taken; ++i)
            scores[static_cast<size_t>(frames[i] * numSpeakers + s)] += boost;
    }
}

// Picks the k best speaker and frame pairs and returns their frames grouped by speaker, in time
// order within each group. A slot of −1 stands for silence. One frame can appear more than once if
// it was chosen for several speakers.
std::vector<int64_t> SortformerStateUpdater::topKIndices(const std::vector<float>& scores, int64_t frameCount,
    int64_t k, int64_t realFrameCount) const
{
    const int64_t speakers = config_.numSpeakers;
    struct Candidate {
        float value;
        int64_t key;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<size_t>(speakers * frameCount));
    for (int64_t s = 0; s < speakers; ++s)
        for (int64_t f = 0; f < frameCount; ++f)
            candidates.push_back({scores[static_cast<size_t>(f * speakers + s)], s * frameCount + f});
    const auto taken = std::min<size_t>(static_cast<size_t>(std::max<int64_t>(k, 0)), candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(taken), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.value > b.value || (a.value == b.value && a.key < b.key); });

    // maxIndex marks an empty slot and has to be larger than any real key, so that empty slots
    // sort to the end.
    std::vector<int64_t> keys(static_cast<size_t>(std::max<int64_t>(k, 0)), config_.maxIndex);
    for (size_t i = 0; i < taken; ++i)
        keys[i] = candidates[i].value == minusInfinity ? config_.maxIndex : candidates[i].key;
    std::sort(keys.begin(), keys.end());
    std::vector<int64_t> frames(keys.size(), -1);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == config_.maxIndex)
            continue;
        // Undoes the key: with 10 frames, of which 8 are real, key 23 is frame 3 of speaker 2,
        // while key 18 is frame 8, which is padding and stays −1.
        const int64_t frame = keys[i] % frameCount;
        if (frame < realFrameCount)
            frames[i] = frame;
    }
    return frames;
}

void SortformerStateUpdater::compressSpeakerCache(SortformerStreamingState& state) const
{
    const int64_t n = state.spkcacheLength;
    if (n <= config_.spkcacheLen || !state.spkcachePreds)
        return;
    const int64_t d = config_.preEncoderDims;
    const int64_t k = config_.numSpeakers;
    const int64_t silence = config_.spkcacheSilFramesPerSpk;
    // Each speaker's share of the cache without its silence slots: 100 slots, 4 speakers and 5
    // silence frames give 20. The rates below are fractions of this share, rounded down.
    const int64_t quota = config_.spkcacheLen / k - silence;
    const auto strong = static_cast<int64_t>(config_.strongBoostRate * static_cast<float>(quota));
    const auto weak = static_cast<int64_t>(config_.weakBoostRate * static_cast<float>(quota));
    const auto minPositive = static_cast<int64_t>(config_.minPosScoresRate * static_cast<float>(quota));
    const auto& preds = *state.spkcachePreds;

    auto scores = logPredScores(preds, n);
    disableLowScores(preds, scores, n, minPositive);
    // Favours the frames past the limit, which sit at the tail and are the newest.
    for (int64_t f = config_.spkcacheLen; f < n; ++f)
        for (int64_t s = 0; s < k; ++s)
            scores[static_cast<size_t>(f * k + s)] += config_.scoresBoostLatest;
    if (k >= 1 && n >= 1) {
        if (strong >= 1)
            boostTopKScores(scores, k, std::min(n, strong), n, ln4);
        // Ranks the scores after the strong boost, so the frames lifted there come out on top
        // again and gain ln 8 in total.
        if (weak >= 1)
            boostTopKScores(scores, k, std::min(n, weak), n, ln2);
    }
    // Adds silence frames at plus infinity for each speaker, so they are certain of a slot. Their
    // keys are the highest of their speaker, which puts the silence behind that speaker's frames
    // and before the next one's.
    scores.resize(static_cast<size_t>((n + silence) * k), plusInfinity);
    const auto chosen = topKIndices(scores, n + silence, config_.spkcacheLen, n);

    std::vector<float> cache(static_cast<size_t>(config_.spkcacheLen * d), 0.0f);
    // Leaves room for the next popped frames, so an append of up to one update period needs no
    // reallocation.
    cache.reserve(static_cast<size_t>((config_.spkcacheLen + config_.spkcacheUpdatePeriod) * d));
    std::vector<float> cachePreds(static_cast<size_t>(config_.spkcacheLen * k), 0.0f);
    for (size_t slot = 0; slot < chosen.size(); ++slot) {
        auto embedding = cache.begin() + static_cast<std::ptrdiff_t>(slot) * d;
        if (chosen[slot] < 0) {
            // The slot's predictions keep their initial zeros, so it reads as a frame in which
            // nobody speaks.
            std::copy_n(state.meanSilenceEmbedding.begin(), std::min<int64_t>(d, static_cast<int64_t>(state.meanSilenceEmbedding.size())), embedding);
            continue;
        }
        const int64_t frame = chosen[slot];
        for (int64_t i = 0; i < d; ++i)
            if (const auto index = static_cast<size_t>(frame * d + i); index < state.spkcache.size())
                embedding[i] = state.spkcache[index];
        for (int64_t s = 0; s < k; ++s)
            if (const auto index = static_cast<size_t>(frame * k + s); index < preds.size())
                cachePreds[slot * static_cast<size_t>(k) + static_cast<size_t>(s)] = preds[index];
    }
    // Assigned only now because the loop reads the old cache, and preds refers to the vector
    // replaced below.
    state.spkcache = std::move(cache);
    state.spkcacheLength = config_.spkcacheLen;
    state.spkcachePreds = std::move(cachePreds);
}

} // namespace zerrant
