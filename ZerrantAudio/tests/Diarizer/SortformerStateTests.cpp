/*
 * Checks the parts beneath the diarizer without running a model: configuration, streaming state,
 * cache updates and mel features. Chunk embeddings enter the FIFO, the oldest frames spill into
 * the speaker cache when it overflows, and the cache is compressed once it is too long.
 * SortformerStateUpdater does this on a state passed in by the caller, so tests can build a state
 * by hand and inspect it afterwards. The compression is also compared with a slow reference, and
 * streamed features with those computed from the whole recording.
 */
#include "ZerrantAudio/Diarizer/Streaming/SortformerError.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerFeatureLoader.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerStateUpdater.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerStreamFeatures.h"
#include "ZerrantAudio/Models/SortformerConfig.h"
#include "ZerrantAudio/Testing/SortformerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace zerrant;
using SortformerVariant = ModelNames::Sortformer::Variant;

namespace {

// Marks a score that rules a frame out for a speaker. Adding a boost leaves it unchanged, so a
// ruled-out frame stays out.
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// Probabilities of `frames` frames: each run of 10 frames belongs to one of
// the first `speakers` slots in turn; every 7th frame is silence.
std::vector<float> speakerRuns(int64_t firstFrame, int64_t frames, int64_t k, int64_t speakers)
{
    std::vector<float> preds(static_cast<size_t>(frames * k), 0.05f);
    for (int64_t f = 0; f < frames; ++f) {
        // Values depend on the absolute frame number only, so a frame looks the same whether it is
        // asked for as part of a chunk, the FIFO or the cache. With three speakers, frame 25
        // belongs to slot 25 ÷ 10 = 2, while frame 27 is silence because 27 % 7 = 6.
        const int64_t absolute = firstFrame + f;
        if (absolute % 7 == 6) {
            std::fill_n(preds.begin() + f * k, k, 0.02f);
            continue;
        }
        preds[static_cast<size_t>(f * k + (absolute / 10) % speakers)] = 0.9f;
    }
    return preds;
}

std::string errorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const SortformerError& error) {
        // Other exception types are not caught and fail the test by themselves.
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(SortformerConfig, PresetsNormalisingAndDerivedValues)
{
    const auto fast = SortformerConfig::defaultConfig();
    EXPECT_EQ(fast.modelVariant, SortformerVariant::fastV2_1);
    EXPECT_EQ(fast, SortformerConfig::preset(SortformerVariant::fastV2_1));
    // (1 + 6 + 7) × 8 = 112 mel frames with context on both sides, and 6 × 8 = 48 for the core
    // alone.
    EXPECT_EQ(fast.chunkMelFrames(), 112);
    EXPECT_EQ(fast.coreChunkMelFrames(), 48);
    EXPECT_EQ(SortformerConfig::preset(SortformerVariant::highContextV2).chunkMelFrames(), 3048);
    for (auto variant : ModelNames::Sortformer::allVariants)
        EXPECT_FLOAT_EQ(SortformerConfig::preset(variant).frameDurationSeconds(), 0.08f);
    EXPECT_TRUE(SortformerConfig::preset(SortformerVariant::fastV2).isCompatible(SortformerConfig::preset(SortformerVariant::fastV2_1)));
    EXPECT_FALSE(SortformerConfig::preset(SortformerVariant::fastV2).isCompatible(SortformerConfig::preset(SortformerVariant::balancedV2)));

    struct Case {
        int64_t chunkLen, fifoLen, spkcacheLen, period, silence;
        int64_t storedChunk, storedCache, storedPeriod;
    };
    // Rows show the limits one at a time. A chunk has at least 1 frame. The cache holds at least
    // one frame and the silence slots for each of 4 speakers: 4 × (1 + 3) = 16. The update period
    // is held between the chunk length and FIFO plus chunk, so 500 becomes 40 + 6 = 46 and 2
    // becomes 6. The last row puts the limits together: chunk 1, cache 4 × (1 + 0) = 4, period 1.
    for (const auto& c : {Case{0, 40, 188, 31, 3, 1, 188, 31}, Case{6, 40, 4, 31, 3, 6, 16, 31}, Case{6, 40, 188, 500, 3, 6, 188, 46},
             Case{6, 40, 188, 2, 3, 6, 188, 6}, Case{-3, 0, 0, 0, 0, 1, 4, 1}}) {
        const auto config = SortformerConfig::make(std::nullopt, c.chunkLen, 1, 7, c.fifoLen, c.spkcacheLen, c.period,
            c.silence, true, 0.2f, 0.25f, 0.05f, 0.75f, 1.5f, 0.5f);
        EXPECT_EQ(config.chunkLen, c.storedChunk) << c.chunkLen;
        EXPECT_EQ(config.spkcacheLen, c.storedCache) << c.spkcacheLen;
        EXPECT_EQ(config.spkcacheUpdatePeriod, c.storedPeriod) << c.period;
        EXPECT_FALSE(config.modelVariant.has_value());
        EXPECT_EQ(config.numSpeakers, 4);
        EXPECT_EQ(config.maxIndex, 99999);
    }
}

TEST(SortformerConfig, StreamingStateAndErrorTexts)
{
    SortformerStreamingState state(SortformerConfig::defaultConfig());
    EXPECT_EQ(state.meanSilenceEmbedding, std::vector<float>(512, 0.0f));
    EXPECT_FALSE(state.spkcachePreds || state.fifoPreds);
    // Room for a full FIFO of 40 plus one chunk of 6, the most it holds before a spill, so that
    // appending a chunk need not reallocate.
    EXPECT_GE(state.fifo.capacity(), 46u * 512);
    const auto fresh = state;
    state.fifo.assign(512, 1.0f);
    state.fifoLength = 1;
    state.fifoPreds = std::vector<float>(4, 0.5f);
    state.meanSilenceEmbedding[3] = 2;
    state.silenceFrameCount = 1;
    state.clear();
    // The comparison covers the contents. Vector equality ignores capacity, so clear() is free to
    // keep its buffers.
    EXPECT_EQ(state, fresh);

    const std::pair<SortformerError, std::string> texts[] = {
        {SortformerError::modelLoadFailed("x"), "Failed to load Sortformer model: x"},
        {SortformerError::preprocessorFailed("x"), "Preprocessor failed: x"},
        {SortformerError::inferenceFailed("x"), "Inference failed: x"},
        {SortformerError::invalidState("x"), "Invalid state: x"},
        {SortformerError::configurationError("x"), "Configuration error: x"},
        {SortformerError::insufficientChunkLength("x"), "Insufficient chunk length: x"},
        {SortformerError::insufficientPredsLength("x"), "Insufficient preds length: x"},
        {SortformerError::notInitialized(), "Sortformer diarizer not initialized. Call initialize() first."},
        {SortformerError::invalidAudioData(), "Invalid audio data provided."},
    };
    for (const auto& [error, text] : texts)
        EXPECT_EQ(error.what(), text);
}

// The fast preset's rhythm: 6 frames a chunk into the FIFO, 31 frames spilled
// when it passes 40, the cache compressed to 188 once it passes 188.
TEST(SortformerStateUpdater, FastPresetRhythm)
{
    const auto config = SortformerConfig::defaultConfig();
    const int64_t k = config.numSpeakers;
    const int64_t d = config.preEncoderDims;
    SortformerStateUpdater updater(config);
    SortformerStreamingState state(config);
    int64_t nextFrame = 0;
    std::vector<std::pair<int64_t, int64_t>> lengths; // (fifo, cache) after each chunk
    int64_t firstCompression = -1;
    int64_t cacheBeforeCompression = 0;
    for (int chunk = 1; chunk <= 60; ++chunk) {
        // The first chunk has nothing before it, so its left context is 0; later ones repeat one
        // earlier frame. That makes 13 frames, then 14.
        const int64_t lc = chunk > 1 ? 1 : 0;
        const int64_t frames = lc + 6 + 7;
        std::vector<float> embeddings(static_cast<size_t>(frames * d), 0.0f);
        // The first value of an embedding is its absolute frame number, counted from the left
        // context.
        for (int64_t f = 0; f < frames; ++f)
            embeddings[static_cast<size_t>(f * d)] = static_cast<float>(nextFrame - lc + f);
        // The updater expects the predictions in a fixed order: cache, then FIFO, then chunk. The
        // vector is sized for the first two, and the chunk is appended below.
        std::vector<float> preds(static_cast<size_t>((state.spkcacheLength + state.fifoLength) * k), 0.0f);
        // Before the first compression the cache holds the stream's first frames.
        const auto cached = state.spkcachePreds.value_or(speakerRuns(0, state.spkcacheLength, k, 3));
        std::copy(cached.begin(), cached.end(), preds.begin());
        // The FIFO holds the latest frames, so its first one is nextFrame − fifoLength.
        const auto fresh = speakerRuns(nextFrame - state.fifoLength, state.fifoLength, k, 3);
        std::copy(fresh.begin(), fresh.end(), preds.begin() + state.spkcacheLength * k);
        const auto chunkPreds = speakerRuns(nextFrame - lc, frames, k, 3);
        preds.insert(preds.end(), chunkPreds.begin(), chunkPreds.end());

        const int64_t cacheBefore = state.spkcacheLength;
        const auto result = updater.streamingUpdate(state, embeddings, preds, lc, 7);
        EXPECT_EQ(result.confirmedFrameCount(), 6);
        EXPECT_EQ(result.tentativeFrameCount(), 7);
        // The confirmed rows begin after the left context, which an earlier chunk has already
        // confirmed.
        EXPECT_EQ(result.confirmed, std::vector<float>(chunkPreds.begin() + lc * k, chunkPreds.begin() + (lc + 6) * k));
        // Only the 6 confirmed frames are consumed. The 7 tentative ones come again at the start
        // of the next chunk.
        nextFrame += 6;
        lengths.emplace_back(state.fifoLength, state.spkcacheLength);
        EXPECT_EQ(static_cast<int64_t>(state.fifo.size()), state.fifoLength * d);
        EXPECT_EQ(static_cast<int64_t>(state.fifoPreds->size()), state.fifoLength * k);
        EXPECT_EQ(static_cast<int64_t>(state.spkcache.size()), state.spkcacheLength * d);
        // The cache has no predictions of its own until it is first compressed, so their
        // appearance dates that event. A spill of 31 is added to get the length just before it.
        if (state.spkcachePreds && firstCompression < 0) {
            firstCompression = chunk;
            cacheBeforeCompression = cacheBefore + 31;
        }
    }
    // Six chunks of 6 fill 36 places. The seventh makes 42, which is over 40, so 31 leave and 11
    // stay.
    EXPECT_EQ(lengths[5], (std::pair<int64_t, int64_t>{36, 0}));
    EXPECT_EQ(lengths[6], (std::pair<int64_t, int64_t>{11, 31})); // the 7th chunk spills 31 frames
    EXPECT_EQ(lengths[10], (std::pair<int64_t, int64_t>{35, 31}));
    // From 11 the FIFO climbs to 35 by the eleventh chunk; the twelfth makes 41, so 10 stay and
    // the cache grows to 62.
    EXPECT_EQ(lengths[11], (std::pair<int64_t, int64_t>{10, 62}));
    // Six spills make 6 × 31 = 186, which still fits in 188. The seventh makes 217 and brings the
    // first compression, at chunk 38.
    EXPECT_EQ(cacheBeforeCompression, 217);
    EXPECT_EQ(lengths[static_cast<size_t>(firstCompression - 1)].second, 188);
    EXPECT_EQ(lengths[static_cast<size_t>(firstCompression - 2)].second, 186);
    for (const auto& [fifo, cache] : lengths) {
        EXPECT_LE(fifo, 40);
        EXPECT_LE(cache, 188);
    }

    // Each of the three speakers holds its chosen frames, then its three
    // silence slots (the mean silence embedding, zero probabilities); the
    // fourth, never above 0.5, gets only its silence slots, empty slots last.
    ASSERT_GT(state.silenceFrameCount, 0);
    const auto& cachePreds = *state.spkcachePreds;
    std::vector<int64_t> labels; // the slot's speaker, or -1 for silence
    for (int64_t slot = 0; slot < 188; ++slot) {
        const auto probabilities = std::span(cachePreds).subspan(static_cast<size_t>(slot * k), static_cast<size_t>(k));
        const auto embedding = std::span(state.spkcache).subspan(static_cast<size_t>(slot * d), static_cast<size_t>(d));
        const auto top = std::max_element(probabilities.begin(), probabilities.end());
        // Zero can only come from compression, because speakerRuns() never goes below 0.02. A real
        // frame therefore cannot be mistaken for a silence slot.
        if (*top == 0) {
            labels.push_back(-1);
            EXPECT_TRUE(std::equal(embedding.begin(), embedding.end(), state.meanSilenceEmbedding.begin())) << slot;
        } else {
            labels.push_back(top - probabilities.begin());
        }
    }
    // Walks the cache once, expecting for each speaker a run of its own frames and then a run of
    // silence. A frame out of order stops the walk early, and the last check then fails.
    size_t at = 0;
    for (int64_t speaker = 0; speaker < 3; ++speaker) {
        const size_t start = at;
        while (at < labels.size() && labels[at] == speaker)
            ++at;
        EXPECT_GT(at, start) << "speaker " << speaker;
        const size_t silenceStart = at;
        while (at < labels.size() && labels[at] == -1)
            ++at;
        // The third speaker's silence runs on into that of the fourth, which has no frames
        // between, and into the unused slots at the end. Hence at least 3 + 3 = 6, and not exactly
        // 3.
        if (speaker < 2)
            EXPECT_EQ(at - silenceStart, 3u) << "speaker " << speaker;
        else
            EXPECT_GE(at - silenceStart, 6u);
    }
    EXPECT_EQ(at, labels.size());
}

TEST(SortformerStateUpdater, SpillSizes)
{
    struct Case {
        SortformerVariant variant;
        int64_t fifoBefore;
        int64_t chunkFrames;
        int64_t spilled;
        int64_t cache; // after a compression when the spill overflows it
    };
    // The first row stops exactly at the limit of 40, and nothing spills. In the second, 35 + 6 =
    // 41 is over and 31 leave. In the third, 188 + 6 = 194 loses 144 and keeps 50. In the last a
    // single chunk of 340 spills whole, and the cache is compressed to 188.
    for (const auto& c : {Case{SortformerVariant::fastV2_1, 40, 0, 0, 0}, Case{SortformerVariant::fastV2_1, 35, 6, 31, 31},
             Case{SortformerVariant::balancedV2, 188, 6, 144, 144}, Case{SortformerVariant::highContextV2, 0, 340, 340, 188}}) {
        const auto config = SortformerConfig::preset(c.variant);
        const int64_t k = config.numSpeakers;
        const int64_t d = config.preEncoderDims;
        SortformerStreamingState state(config);
        // The length, the embeddings and the predictions are separate fields and must be set to
        // agree.
        state.fifoLength = c.fifoBefore;
        state.fifo.assign(static_cast<size_t>(c.fifoBefore * d), 0.0f);
        state.fifoPreds = std::vector<float>(static_cast<size_t>(c.fifoBefore * k), 0.0f);
        const std::vector<float> chunk(static_cast<size_t>(c.chunkFrames * d), 0.0f);
        const std::vector<float> preds(static_cast<size_t>((c.fifoBefore + c.chunkFrames) * k), 0.9f);
        // With no context on either side, the whole chunk is confirmed.
        SortformerStateUpdater(config).streamingUpdate(state, chunk, preds, 0, 0);
        EXPECT_EQ(state.spkcacheLength, c.cache) << static_cast<int>(c.variant);
        EXPECT_EQ(state.fifoLength, c.fifoBefore + c.chunkFrames - c.spilled) << static_cast<int>(c.variant);
    }
}

TEST(SortformerStateUpdater, ShortInputsFailWithTheirTexts)
{
    const auto config = SortformerConfig::defaultConfig();
    const int64_t d = config.preEncoderDims;
    SortformerStreamingState state(config);
    // Two cached and three queued frames put 5 × 4 = 20 predictions ahead of those of the chunk.
    state.spkcacheLength = 2;
    state.spkcache.assign(static_cast<size_t>(2 * d), 0.0f);
    state.fifoLength = 3;
    state.fifo.assign(static_cast<size_t>(3 * d), 0.0f);
    const SortformerStateUpdater updater(config);
    const std::vector<float> chunk(static_cast<size_t>(14 * d), 0.0f); // lc 1 + 6 + rc 7
    struct Case {
        size_t chunkValues;
        int64_t leftContext;
        size_t predValues;
        std::string text;
    };
    // Most rows are one value short of a limit. The FIFO ends at 20 values, the chunk's core at (5
    // + 1 + 6) × 4 = 48, and the tentative frames at (12 + 7) × 4 = 76. The second row has just
    // enough for the FIFO, so the check on the embeddings is reached: one frame of left context
    // needs 512.
    for (const auto& c : {Case{chunk.size(), 1, 19, "Insufficient preds length: Not enough predictions for FIFO in streaming update: 20 > 19"},
             Case{0, 1, 20, "Insufficient chunk length: Not enough chunk embeddings for streaming update: 512 > 0"},
             Case{chunk.size(), 1, 47, "Insufficient preds length: Not enough predictions for chunk in streaming update: 48 > 47"},
             Case{chunk.size(), 1, 75, "Insufficient preds length: Not enough predictions for tentative predictions in streaming update: 76 > 75"}}) {
        auto copy = state;
        const std::vector<float> preds(c.predValues, 0.9f);
        EXPECT_EQ(errorText([&] { updater.streamingUpdate(copy, std::span(chunk).first(c.chunkValues), preds, c.leftContext, 7); }), c.text);
        // Even the last check must fail before the FIFO is changed, so the caller's queue is as it
        // was.
        EXPECT_EQ(copy.fifoLength, 3);
        EXPECT_EQ(copy.fifo.size(), state.fifo.size());
    }
}

TEST(SortformerStateUpdater, ScoresOfOneFrame)
{
    auto config = SortformerConfig::defaultConfig();
    config.numSpeakers = 2;
    const auto scores = SortformerStateUpdater(config).logPredScores(std::vector<float>{0.9f, 0.1f}, 1);
    EXPECT_NEAR(scores[0], 2 * std::log(0.9f) + std::log(2.0f), 1e-5);
    EXPECT_NEAR(scores[1], 2 * std::log(0.25f) + std::log(2.0f), 1e-5);
}

// Compression against a plain reference: full sorts instead of partial
// ones, on small tables full of ties.
TEST(SortformerStateUpdater, CompressionMatchesABruteForceReference)
{
    // The fixed seed makes each run repeat the same tables, so a reported round can be reproduced.
    std::mt19937 random(9113);
    for (int round = 0; round < 200; ++round) {
        // The cache of 12 is already the least that four speakers with two silence frames need, 4
        // × (1 + 2), so it is not raised. The speaker count is changed only afterwards.
        auto config = SortformerConfig::make(std::nullopt, 2, 1, 1, 4, 12, 2, 1 + round % 2, false, 0.2f, 0.25f, 0.05f, 0.75f, 1.5f, 0.5f);
        config.numSpeakers = 2 + round % 3;
        config.preEncoderDims = 3;
        const int64_t k = config.numSpeakers;
        const int64_t d = config.preEncoderDims;
        // Between 1 and 8 frames more than fit, so there is always something to drop.
        const int64_t n = config.spkcacheLen + 1 + static_cast<int64_t>(random() % 8);
        const int64_t silence = config.spkcacheSilFramesPerSpk;

        SortformerStreamingState state(config);
        state.spkcacheLength = n;
        // Each value equals its own index, so a value found after compression tells which frame it
        // came from.
        state.spkcache.resize(static_cast<size_t>(n * d));
        for (size_t i = 0; i < state.spkcache.size(); ++i)
            state.spkcache[i] = static_cast<float>(i);
        std::vector<float> preds(static_cast<size_t>(n * k));
        // Only five values, 0 to 1 in steps of 0.25. This makes ties common and often hits the
        // threshold of 0.5 exactly, where a frame does not count as speech.
        for (auto& p : preds)
            p = static_cast<float>(random() % 5) * 0.25f;
        state.spkcachePreds = preds;
        // Negative, so that it cannot be confused with a frame's embedding, whose values start at
        // 0.
        state.meanSilenceEmbedding = {-1, -2, -3};

        const SortformerStateUpdater updater(config);
        // Reference selection.
        const int64_t quota = config.spkcacheLen / k - silence;
        auto scores = updater.logPredScores(preds, n);
        // Counted in a pass of its own, because the next step needs the speaker's total before any
        // score is removed.
        std::vector<int64_t> positives(static_cast<size_t>(k), 0);
        for (int64_t f = 0; f < n; ++f)
            for (int64_t s = 0; s < k; ++s)
                positives[s] += preds[f * k + s] > 0.5f && scores[f * k + s] > 0;
        // Non-speech is always ruled out. Speech with a score of 0 or less goes only if the
        // speaker has enough clear frames: with a quota of 5, from 2 positives on. A speaker with
        // fewer keeps its weak frames.
        for (int64_t f = 0; f < n; ++f)
            for (int64_t s = 0; s < k; ++s)
                if (preds[f * k + s] <= 0.5f || (scores[f * k + s] <= 0 && positives[s] >= static_cast<int64_t>(0.5f * quota)))
                    scores[f * k + s] = minusInfinity;
        // Frames beyond the cache length are the newest, and a small bonus favours them over older
        // ones.
        for (int64_t f = config.spkcacheLen; f < n; ++f)
            for (int64_t s = 0; s < k; ++s)
                scores[f * k + s] += 0.05f;
        // Two rounds of boosts keep one speaker from taking the whole cache. With a quota of 5,
        // the best 3 frames of a speaker gain ln 4, then the best 7 gain ln 2, ranked by the
        // scores after the first round. A quota of 1 makes the first count 0, and that round is
        // skipped.
        for (const auto& [count, boost] : {std::pair{static_cast<int64_t>(0.75f * quota), std::log(4.0f)}, {static_cast<int64_t>(1.5f * quota), std::log(2.0f)}}) {
            for (int64_t s = 0; s < k && count >= 1; ++s) {
                std::vector<int64_t> frames;
                for (int64_t f = 0; f < n; ++f)
                    if (scores[f * k + s] != minusInfinity)
                        frames.push_back(f);
                // The stable sort keeps the earlier frame first among equal scores, which settles
                // who gets the boost.
                std::stable_sort(frames.begin(), frames.end(), [&](int64_t a, int64_t b) { return scores[a * k + s] > scores[b * k + s]; });
                for (size_t i = 0; i < std::min<size_t>(frames.size(), static_cast<size_t>(std::min(n, count))); ++i)
                    scores[frames[i] * k + s] += boost;
            }
        }
        struct Candidate {
            float value;
            int64_t key;
        };
        // Each speaker has n frames followed by its silence slots, and the key encodes both
        // speaker and position. Silence slots score infinity, so they are always chosen; there are
        // at most 4 × 2 = 8 of them, fewer than the 12 places.
        std::vector<Candidate> candidates;
        for (int64_t s = 0; s < k; ++s)
            for (int64_t f = 0; f < n + silence; ++f)
                candidates.push_back({f < n ? scores[f * k + s] : std::numeric_limits<float>::infinity(), s * (n + silence) + f});
        // Equal scores are ordered by key, so the choice at the cut-off is defined in spite of the
        // many ties.
        std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.value > b.value || (a.value == b.value && a.key < b.key); });
        // Places that no usable candidate fills get maxIndex. It is far above any real key, so the
        // sort below moves them to the end and leaves the rest grouped by speaker and in time
        // order.
        std::vector<int64_t> keys;
        for (int64_t i = 0; i < config.spkcacheLen; ++i)
            keys.push_back(i < static_cast<int64_t>(candidates.size()) && candidates[i].value != minusInfinity ? candidates[i].key : config.maxIndex);
        std::sort(keys.begin(), keys.end());

        // Overwrites the state, so the checks below compare with the local copy of the
        // predictions.
        updater.compressSpeakerCache(state);
        ASSERT_EQ(state.spkcacheLength, config.spkcacheLen);
        for (int64_t slot = 0; slot < config.spkcacheLen; ++slot) {
            const int64_t key = keys[slot];
            // With n = 15 and one silence frame, key 17 is frame 17 % 16 = 1 of speaker 1, while
            // key 15 gives 15, which is not below n and so is a silence slot.
            const int64_t frame = key == config.maxIndex ? -1 : key % (n + silence);
            const bool disabled = frame < 0 || frame >= n;
            for (int64_t i = 0; i < d; ++i)
                ASSERT_EQ(state.spkcache[slot * d + i], disabled ? state.meanSilenceEmbedding[i] : static_cast<float>(frame * d + i))
                    << "round " << round << " slot " << slot;
            for (int64_t s = 0; s < k; ++s)
                ASSERT_EQ((*state.spkcachePreds)[slot * k + s], disabled ? 0.0f : preds[frame * k + s]) << "round " << round;
        }
    }
}

TEST(SortformerStreamFeatures, StreamedFramesEqualTheWholeRecordingLoader)
{
    std::mt19937 random(9114);
    std::normal_distribution<float> noise(0, 0.05f);
    auto audio = testsupport::twoTones(16000);
    // 60000 samples are 3.75 s, before the change of tone at 5 s; the noise gives the frames some
    // variety.
    audio.resize(60000);
    for (auto& sample : audio)
        sample += noise(random);
    const SortformerFeatureLoader loader(SortformerConfig::defaultConfig(), audio);

    for (int round = 0; round < 3; ++round) {
        // A new stream each round, while the random pieces differ, so the cuts between buffers
        // must not affect the result.
        SortformerStreamFeatures stream;
        std::vector<float> streamed;
        size_t at = 0;
        while (at < audio.size()) {
            const size_t piece = std::min<size_t>(audio.size() - at, 1 + random() % 3000);
            stream.appendAudio(std::span(audio).subspan(at, piece));
            at += piece;
            // Asks for 1 to 50 frames beyond those held. Often too few are ready, and then their
            // audio has to wait inside the stream for a later call.
            stream.extract(stream.frameCount() + 1 + static_cast<int64_t>(random() % 50));
            streamed.insert(streamed.end(), stream.features().begin(), stream.features().end());
            // The frames have been copied, so they are dropped; otherwise the next pass would
            // append them again.
            stream.dropFrames(stream.frameCount());
        }
        // A threshold of 1 collects what the random thresholds left behind.
        stream.extract(1);
        streamed.insert(streamed.end(), stream.features().begin(), stream.features().end());
        // Frames whose window lies in the audio, (60000 − 200) ÷ 160 + 1 = 374,
        // less the last one when no trigger reached it.
        ASSERT_TRUE(streamed.size() == 373u * 128 || streamed.size() == 374u * 128) << streamed.size() / 128;
        // Only the streamed part is compared. The loader goes on to 60000 ÷ 160 + 1 = 376 frames,
        // and the last of them reach past the end of the audio.
        for (size_t i = 0; i < streamed.size(); ++i)
            ASSERT_NEAR(streamed[i], loader.featSeq[i], 1e-3) << "round " << round << " frame " << i / 128;
    }
}

TEST(SortformerStreamFeatures, FirstChunkTriggerAndLoaderChunks)
{
    SortformerStreamFeatures stream;
    stream.appendAudio(std::vector<float>(16879, 0.1f));
    // The argument is a minimum, not a limit. One sample short of 104 frames nothing is extracted;
    // one sample later everything that is ready comes out, (16880 − 200) ÷ 160 + 1 = 105 frames.
    stream.extract(104);
    EXPECT_EQ(stream.frameCount(), 0);
    stream.appendAudio(std::vector<float>(1, 0.1f));
    stream.extract(104);
    EXPECT_EQ(stream.frameCount(), 105);

    // One second gives 101 frames: too few for a chunk with its right context.
    const auto config = SortformerConfig::defaultConfig();
    // Of the 101 frames 56 are needed as right context, which leaves 45, fewer than the 48 of a
    // chunk.
    SortformerFeatureLoader short_(config, std::vector<float>(16000, 0.1f));
    EXPECT_EQ(short_.featLength, 101);
    EXPECT_EQ(short_.numChunks, 0);
    EXPECT_FALSE(short_.nextChunk());

    // Three seconds give 48000 ÷ 160 + 1 = 301 frames, and (301 − 56) ÷ 48 = 5 chunks.
    SortformerFeatureLoader loader(config, std::vector<float>(48000, 0.1f));
    std::vector<std::pair<int64_t, int64_t>> chunks; // (length, leftOffset)
    while (auto chunk = loader.nextChunk()) {
        EXPECT_EQ(static_cast<int64_t>(chunk->features.size()), chunk->length * 128);
        EXPECT_EQ(chunk->rightOffset, 56);
        chunks.emplace_back(chunk->length, chunk->leftOffset);
    }
    // The first chunk has no left context, so it is 48 + 56 = 104 frames long. The others begin 8
    // frames earlier, which is one output frame, and have 112.
    EXPECT_EQ(chunks, (std::vector<std::pair<int64_t, int64_t>>{{104, 0}, {112, 8}, {112, 8}, {112, 8}, {112, 8}}));
    EXPECT_EQ(loader.numChunks, 5);
}
