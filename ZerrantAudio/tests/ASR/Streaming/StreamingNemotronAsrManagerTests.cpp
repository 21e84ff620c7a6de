/*
 * Checks chunked streaming speech decoding with tiny scripted models whose tokens echo the audio
 * values, so an expected transcript can be worked out by hand. Samples become 160-sample frames,
 * the frames cached from the chunk before go in front of them, and the encoder, decoder and joint
 * models turn the result into token ids. Some tests call decodeChunk directly on a set of states,
 * while the others drive the manager in the order load, append, process or finish. The rule tested
 * most closely is that a chunk that fails leaves the manager's stream exactly as it was before
 * that chunk.
 */
#include "ZerrantAudio/ASR/Streaming/NemotronChunkDecoding.h"
#include "ZerrantAudio/ASR/Streaming/NemotronStreamingConfig.h"
#include "ZerrantAudio/ASR/Streaming/StreamingNemotronAsrManager.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/StreamingTinyModels.h"
#include "ZerrantAudio/tests/ASR/LoopbackHubTest.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/RecordedLog.h"

#include <gtest/gtest.h>

namespace zerrant::StreamingNemotronAsrManagerTesting {
namespace {

namespace fs = std::filesystem;
namespace streamingTiny = testsupport::StreamingTinyModels;
using platform::CompiledModel;
using platform::MultiArray;

// Samples whose 160-sample mel frames are the given values, one per frame.
std::vector<float> framesOf(const std::vector<float>& values)
{
    std::vector<float> samples;
    for (const float value : values)
        samples.insert(samples.end(), 160, value);
    return samples;
}

// Distinct, rising values show which frame ended up where: counting(9, 103) gives 103 to 111, the
// last nine frames of a chunk that counts from 0 to 111.
std::vector<float> counting(int64_t frames, float from = 1)
{
    std::vector<float> values;
    for (int64_t t = 0; t < frames; ++t)
        values.push_back(from + static_cast<float>(t));
    return values;
}

// Band 0 of a [1, 128, frames] tensor.
std::vector<float> bandZero(const MultiArray& array)
{
    // Band 0 alone is read, at batch index 0, so the array must have three dimensions and the
    // other bands go unchecked.
    std::vector<float> values;
    for (int64_t t = 0; t < array.shape()[2]; ++t)
        values.push_back(static_cast<float>(array.value({0, 0, t})));
    return values;
}

// Writes ids as the transcripts are written here, for example "0 5 6", with an empty string for no
// tokens.
std::string spelled(const std::vector<int64_t>& ids)
{
    std::string text;
    for (const auto id : ids)
        text += (text.empty() ? "" : " ") + std::to_string(id);
    return text;
}

class NemotronTest : public testsupport::LoopbackHubTest {
protected:
    // Each call writes to a new numbered folder, so one test can hold several model sets without
    // one overwriting another.
    fs::path modelSet(const streamingTiny::NemotronModelSet& set = {})
    {
        return set.write(home.path() / ("set" + std::to_string(++sets)));
    }

    struct Loaded {
        NemotronModels models;
        NemotronStreamingConfig config;
    };
    // Loads the four models and the config without a manager, for tests that call decodeChunk and
    // inspect its states directly.
    Loaded loaded(const streamingTiny::NemotronModelSet& set = {})
    {
        const auto folder = modelSet(set);
        return {{CompiledModel::load(folder / "preprocessor.mlmodelc"), CompiledModel::load(folder / "encoder/encoder_int8.mlmodelc"),
                    CompiledModel::load(folder / "decoder.mlmodelc"), CompiledModel::load(folder / "joint.mlmodelc")},
            NemotronStreamingConfig(folder / "metadata.json")};
    }

    std::unique_ptr<StreamingNemotronAsrManager> engine(const streamingTiny::NemotronModelSet& set = {})
    {
        auto made = std::make_unique<StreamingNemotronAsrManager>();
        made->loadModels(modelSet(set));
        return made;
    }

    // Only queues samples; decoding waits for processBufferedAudio or finish. At 16000 Hz, a
    // 160-sample frame lasts 10 ms and the default chunk of 112 frames, or 17920 samples, lasts
    // 1120 ms.
    static void feed(StreamingNemotronAsrManager& engine, const std::vector<float>& samples)
    {
        engine.appendAudio(platform::AudioBuffer::mono(16000, samples));
    }

    // Never goes back within a test, which keeps the folder names unique.
    int sets = 0;
};

TEST_F(NemotronTest, EncoderInputSplicesTheCachedFramesBeforeTheNewOnes)
{
    const struct {
        // With one extra frame the preprocessor returns 113, of which 112 are encoded. The cache
        // still takes the last nine of all 113, hence 104 to 112.
        int64_t extraFrames;
        std::vector<float> expectedCache; // band 0 of the mel cache after the chunk
    } cases[] = {
        {0, counting(9, 103)},
        {1, counting(9, 104)}, // frame 112 is cached, not encoded
    };
    for (const auto& c : cases) {
        streamingTiny::NemotronModelSet set;
        set.extraMelFrames = c.extraFrames;
        auto [models, config] = loaded(set);
        auto states = NemotronChunkDecoding::initialStates(config);
        EXPECT_EQ(states.cacheLen.value(0), 1);
        NemotronChunkDecoding::decodeChunk(models, states, config, framesOf(counting(112, 0)));
        // The echoing encoder hands its mel input back as the channel cache.
        auto expected = std::vector<float>(9, 0.0f);
        // No audio came before the first chunk, so its nine cached places hold zeros and the
        // encoder sees 9 + 112 = 121 frames.
        const auto fresh = counting(112, 0);
        expected.insert(expected.end(), fresh.begin(), fresh.end());
        EXPECT_EQ(bandZero(states.cacheChannel), expected);
        ASSERT_TRUE(states.melCache);
        EXPECT_EQ(bandZero(*states.melCache), c.expectedCache);
        EXPECT_EQ(states.cacheLen.value(0), 2);

        // The next chunk starts with the cached frames.
        NemotronChunkDecoding::decodeChunk(models, states, config, framesOf(counting(112, 500)));
        // Index 9 is the first new frame, because the cached part always fills indexes 0 to 8.
        const auto second = bandZero(states.cacheChannel);
        EXPECT_EQ(std::vector<float>(second.begin(), second.begin() + 9), c.expectedCache);
        EXPECT_EQ(second[9], 500);
    }
}

// New frames must start at index 9 even when fewer than nine are cached. Four cached frames fill
// indexes 0 to 3, zeros fill 4 to 8, and 50 lands at 9.
TEST_F(NemotronTest, AShortMelOutputLeavesAShortCacheAndZeros)
{
    auto [models, config] = loaded();
    auto states = NemotronChunkDecoding::initialStates(config);
    NemotronChunkDecoding::decodeChunk(models, states, config, framesOf(counting(4)));
    ASSERT_TRUE(states.melCache);
    EXPECT_EQ(bandZero(*states.melCache), counting(4));
    NemotronChunkDecoding::decodeChunk(models, states, config, framesOf(counting(112, 50)));
    const auto input = bandZero(states.cacheChannel);
    EXPECT_EQ(std::vector<float>(input.begin(), input.begin() + 10), (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0, 0, 50}));
}

TEST_F(NemotronTest, DecodingOutcomes)
{
    // An empty failure means decodeChunk ended without an error, which does not imply that
    // anything was decoded: the zero frames row gives no tokens and leaves the states untouched.
    const struct {
        std::string name;
        streamingTiny::NemotronModelSet set;
        std::string tokens;
        std::string failure;
        bool statesAdvance;
    } cases[] = {
        // Echo joint: a token wherever band 0 changes (9 zero frames, then 5 and 6).
        {"echo", {}, "0 5 6", "", true},
        {"zero frames", {.zeroFrames = true}, "", "", false},
        {"never blank", {.neverBlank = true}, "", "", true},
        {"no mel", {.missingOutput = "mel"}, "", "ASR processing failed: Preprocessor failed to produce mel output", false},
        {"no encoded", {.missingOutput = "encoded"}, "", "ASR processing failed: Encoder failed to produce output", false},
        {"no decoder_out", {.missingOutput = "decoder_out"}, "", "ASR processing failed: Decoder failed", false},
        {"no h_out", {.missingOutput = "h_out"}, "", "ASR processing failed: Decoder failed", false},
        {"no logits", {.missingOutput = "logits"}, "", "ASR processing failed: Joint failed", false},
        {"a flat encoder output", {.encodedRank = 2}, "",
            "ASR processing failed: Encoder output of encoder_int8 has shape [1, 242], expected [1, H, T]", false},
        {"an encoder output of rank 4", {.encodedRank = 4}, "",
            "ASR processing failed: Encoder output of encoder_int8 has shape [1, 1, 2, 121], expected [1, H, T]", false},
    };
    for (const auto& c : cases) {
        auto [models, config] = loaded(c.set);
        auto states = NemotronChunkDecoding::initialStates(config);
        // Half the chunk is 5 and half is 6, which gives two changes after the leading zeros and
        // so three tokens.
        std::vector<float> values(56, 5.0f);
        values.resize(112, 6.0f);
        std::string failure;
        NemotronChunkDecoding::ChunkOutcome outcome;
        // An error can arrive in two ways, thrown by decodeChunk or carried in the outcome.
        // Rethrowing the carried one lets a single handler collect both. If decodeChunk itself
        // throws, the outcome keeps its default empty token list.
        try {
            outcome = NemotronChunkDecoding::decodeChunk(models, states, config, framesOf(values));
            if (outcome.failure)
                std::rethrow_exception(outcome.failure);
        } catch (const ASRError& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, c.failure) << c.name;
        // A joint that never answers blank would loop forever on one frame, so emission stops at
        // ten tokens a frame, over 9 + 112 = 121 frames.
        if (c.set.neverBlank)
            EXPECT_EQ(outcome.tokens.size(), 10u * 121) << c.name;
        else
            EXPECT_EQ(spelled(outcome.tokens), c.tokens) << c.name;
        // 1024 is the last token of a fresh stream. It stays in place unless a token has been
        // emitted and the states kept.
        EXPECT_EQ(states.lastToken != 1024, c.statesAdvance) << c.name;
        EXPECT_EQ(states.hState.value(0) != 0, c.statesAdvance) << c.name;
    }
}

// The encoder's caches are taken over one by one: without cache_len_out the length keeps its
// starting value of 1, while the time cache still moves from 0 to 1.
TEST_F(NemotronTest, AMissingLengthCacheLeavesItWhileTheOthersAdvance)
{
    auto [models, config] = loaded({.missingOutput = "cache_len_out"});
    auto states = NemotronChunkDecoding::initialStates(config);
    NemotronChunkDecoding::decodeChunk(models, states, config, framesOf(counting(112)));
    EXPECT_EQ(states.cacheLen.value(0), 1);
    EXPECT_EQ(states.cacheTime.value(0), 1);
}

TEST_F(NemotronTest, WholeChunksOnlyAndFinishDecodesTheRest)
{
    // The first row is one sample short of a chunk and the second is exactly one. In the third,
    // 40000 - 2 × 17920 leaves 4160 samples.
    const struct {
        int64_t samples;
        int64_t chunks;
        int64_t left;
    } cases[] = {
        {17919, 0, 17919},
        {17920, 1, 0},
        {40000, 2, 4160},
    };
    for (const auto& c : cases) {
        auto made = engine();
        feed(*made, std::vector<float>(static_cast<size_t>(c.samples), 0.0f));
        made->processBufferedAudio();
        EXPECT_EQ(made->processedChunks(), c.chunks) << c.samples;
        EXPECT_EQ(made->pendingSampleCount(), c.left) << c.samples;
        // A remainder costs one more, padded chunk. With nothing left, finish must not decode an
        // empty one.
        made->finish();
        EXPECT_EQ(made->processedChunks(), c.chunks + (c.left > 0 ? 1 : 0)) << c.samples;
        EXPECT_EQ(made->pendingSampleCount(), 0);
    }
}

TEST_F(NemotronTest, FinishPadsTheRestWithZerosAndDecodesEveryChunk)
{
    auto made = engine();
    std::vector<std::string> partials;
    // The callback asks the manager for its transcript while the chunk is still being handled. The
    // two texts must agree, so the new tokens have to be in the transcript before the callback
    // runs.
    made->setPartialCallback([&](const std::string& text) { partials.push_back(text + " | " + made->currentTranscript()); });
    // 1000 samples of 7: frames 0-5 are 7, frame 6 is 7 × 40/160, the rest zeros.
    feed(*made, std::vector<float>(1000, 7.0f));
    // The first 0 comes from the zeros in the empty mel cache, then 7, then 2 from the mixed frame
    // at 1.75, then 0 from the padding.
    EXPECT_EQ(made->finish(), "0 7 2 0");
    EXPECT_EQ(partials, std::vector<std::string>{"0 7 2 0 | 0 7 2 0"});
    // finish hands the transcript over and empties it, but the chunk count and the last token
    // carry on.
    EXPECT_EQ(made->finish(), "");
    EXPECT_EQ(made->processedChunks(), 1);
    // The last token fed is 0 and every frame now holds 0: blanks only, no callback.
    feed(*made, std::vector<float>(17920, 0.0f));
    made->processBufferedAudio();
    EXPECT_EQ(made->processedChunks(), 2);
    EXPECT_EQ(partials.size(), 1u);
    EXPECT_EQ(made->finish(), "");

    // 40000 samples decode as three chunks, none dropped.
    auto all = engine();
    // 250 frames are two chunks of 112 and a rest of 26, whose padding adds the closing 0.
    std::vector<float> values(250, 3.0f);
    feed(*all, framesOf(values));
    EXPECT_EQ(all->finish(), "0 3 0");
    EXPECT_EQ(all->processedChunks(), 3);
}

// A chunk of 3s, then one of 5s and 6s: "0 3", then "5 6" (the first
// chunk's cached frames of 3 follow its last token, 3, and so are blanks).
std::vector<float> twoChunks()
{
    std::vector<float> values(112, 3.0f);
    values.resize(168, 5.0f);
    values.resize(224, 6.0f);
    return framesOf(values);
}

TEST_F(NemotronTest, AChunkThatFailsMidwayKeepsNoneOfItsTokensAndFailsAlikeAgain)
{
    // The decoder fails when fed 6, right after the second chunk emitted it.
    auto made = engine({.failWhenFed = 6});
    std::vector<std::string> partials;
    made->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    feed(*made, twoChunks());
    // The second attempt starts from whatever the first left behind, so the same results twice
    // show that nothing leaked from the failed chunk.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            made->processBufferedAudio();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find("scripted failure"), std::string::npos) << error.what();
        }
        EXPECT_EQ(made->currentTranscript(), "0 3");
        EXPECT_EQ(partials, std::vector<std::string>{"0 3"});
        // The last token is back at 3 although 5 and 6 had been emitted. Were it left at 6, a
        // retry would compare its frames with the wrong token.
        EXPECT_EQ(made->lastToken(), 3);
        EXPECT_EQ(made->processedChunks(), 1);
        // The failed chunk's samples stay queued, which is what makes a retry possible.
        EXPECT_EQ(made->pendingSampleCount(), 17920);
    }
}

TEST_F(NemotronTest, AChunkWhoseCallbackFailedIsDecodedAgainFromWhereItBegan)
{
    auto made = engine();
    int calls = 0;
    std::vector<std::string> partials;
    // Partials carry the whole transcript so far, not just the new tokens.
    made->setPartialCallback([&](const std::string& text) {
        partials.push_back(text);
        if (++calls == 2)
            throw std::runtime_error("callback failed");
    });
    feed(*made, twoChunks());
    EXPECT_THROW(made->processBufferedAudio(), std::runtime_error);
    // The text passed to the callback already held 5 and 6, so a throw has to take them out of the
    // transcript again.
    EXPECT_EQ(made->currentTranscript(), "0 3");
    made->processBufferedAudio();
    // The retry delivers the same text a second time, so a callback that throws must be ready for
    // a repeat.
    EXPECT_EQ(partials, (std::vector<std::string>{"0 3", "0 3 5 6", "0 3 5 6"}));
    EXPECT_EQ(made->processedChunks(), 2);
    EXPECT_EQ(made->lastToken(), 6);
    EXPECT_EQ(made->finish(), "0 3 5 6");
}

TEST_F(NemotronTest, AFailedChunkLeavesTheEncoderAndMelCachesAsItFoundThem)
{
    // Counting caches add 3 to every frame of the second chunk: "6 8 9". A
    // chunk decoded again from caches (or a mel cache) that moved on sees
    // other frames, so it gives other tokens or no longer fails.
    auto clean = engine({.countingCaches = true});
    std::vector<std::string> cleanPartials;
    clean->setPartialCallback([&](const std::string& text) { cleanPartials.push_back(text); });
    EXPECT_EQ(clean->encoderCacheLength(), 1);
    feed(*clean, twoChunks());
    clean->processBufferedAudio();
    EXPECT_EQ(cleanPartials, (std::vector<std::string>{"0 3", "0 3 6 8 9"}));
    // The length starts at 1 and grows by one with each kept chunk, so it also tells whether a
    // failed chunk moved the caches.
    EXPECT_EQ(clean->encoderCacheLength(), 3);

    const struct {
        std::string name;
        streamingTiny::NemotronModelSet set;
        bool callbackFailsOnce;
        std::string failure;
    } cases[] = {
        // Frame 0 of the second chunk is 3 + 3: refused after the encoder gave its caches.
        {"the encoder's output refused", {.countingCaches = true, .failWhenEncoded = 6}, false,
            "Encoder output of encoder_int8 has shape [2, 2, 121], expected [1, H, T]"},
        {"the decoder failing after a token", {.countingCaches = true, .failWhenFed = 8}, false, "scripted failure"},
        {"the partial callback failing", {.countingCaches = true}, true, "callback failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = engine(c.set);
        std::vector<std::string> partials;
        // Throws on the second partial only, so the retry, which is the third call, succeeds.
        made->setPartialCallback([&](const std::string& text) {
            partials.push_back(text);
            if (c.callbackFailsOnce && partials.size() == 2)
                throw std::runtime_error("callback failed");
        });
        feed(*made, twoChunks());
        // A lasting failure fails alike again; each time the stream is as after the first chunk.
        for (int attempt = 0; attempt < (c.callbackFailsOnce ? 1 : 2); ++attempt) {
            SCOPED_TRACE(attempt);
            try {
                made->processBufferedAudio();
                ADD_FAILURE() << "no error";
            } catch (const std::exception& error) {
                EXPECT_NE(std::string(error.what()).find(c.failure), std::string::npos) << error.what();
            }
            // 2 is the length after the first chunk; 3 would mean that the failed chunk's caches
            // were kept.
            EXPECT_EQ(made->encoderCacheLength(), 2);
            EXPECT_EQ(made->currentTranscript(), "0 3");
            EXPECT_EQ(made->processedChunks(), 1);
            EXPECT_EQ(made->pendingSampleCount(), 17920);
        }
        if (c.callbackFailsOnce) {
            made->processBufferedAudio();
            partials.erase(partials.begin() + 1); // the call that threw
            EXPECT_EQ(partials, cleanPartials);
            EXPECT_EQ(made->encoderCacheLength(), clean->encoderCacheLength());
            // finish empties the transcript, so the clean run can serve this comparison only once.
            EXPECT_EQ(made->finish(), clean->finish());
        }
    }
    StreamingNemotronAsrManager unloaded;
    EXPECT_EQ(unloaded.encoderCacheLength(), std::nullopt);
}

TEST_F(NemotronTest, NothingRunsWithoutModelsOrAudio)
{
    StreamingNemotronAsrManager fresh;
    EXPECT_EQ(fresh.displayName(), "Nemotron 0.6B (1120ms)");
    EXPECT_EQ(fresh.lastToken(), 1024);
    fresh.reset();
    EXPECT_EQ(fresh.lastToken(), 1024);
    // More than one full chunk, so processBufferedAudio has work to do and must report the missing
    // models.
    feed(fresh, std::vector<float>(20000, 0.0f));
    for (const auto& call : std::vector<std::function<void()>>{[&] { fresh.processBufferedAudio(); }, [&] { fresh.finish(); },
             [&] { fresh.process(platform::AudioBuffer::mono(16000, std::vector<float>(10))); }}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.kind(), ASRErrorKind::notInitialized);
        }
    }
    // The ten samples given to process were not added: the check for models comes before the
    // append.
    EXPECT_EQ(fresh.pendingSampleCount(), 20000);

    // An empty buffer finishes without a model run: the models here would fail.
    auto broken = engine({.missingOutput = "mel"});
    EXPECT_EQ(broken->finish(), "");
    EXPECT_EQ(broken->processedChunks(), 0);
}

TEST_F(NemotronTest, ConfigurationComesFromMetadata)
{
    platform::testsupport::RecordedLog log;
    // 56 frames of 160 samples make the 8960 expected below.
    auto with = engine({.chunkMelFrames = 56, .chunkMs = 560});
    EXPECT_EQ(with->displayName(), "Nemotron 0.6B (560ms)");
    EXPECT_EQ(with->config().chunkSamples(), 8960);
    EXPECT_EQ(log.messagesOf("NemotronStreaming", "Loaded config: ").size(), 1u);
    // Drops the first load's message, which would otherwise make the empty check below fail.
    log.forget();
    auto without = engine({.withMetadata = false});
    EXPECT_EQ(without->displayName(), "Nemotron 0.6B (1120ms)");
    EXPECT_TRUE(log.messagesOf("NemotronStreaming", "Loaded config: ").empty());
}

TEST_F(NemotronTest, AFailedLoadKeepsTheWorkingSet)
{
    auto made = engine({.chunkMelFrames = 56, .chunkMs = 560});
    for (const std::string broken : {"joint", "metadata", "tokenizer"}) {
        // The replacement set uses the default 112 frames, so a partly applied load would show up
        // as 1120ms in the name.
        auto folder = modelSet();
        if (broken == "joint")
            fs::remove_all(folder / "joint.mlmodelc");
        else if (broken == "metadata")
            platform::writeFileAtomically(folder / "metadata.json", R"({"chunk_mel_frames": 0})");
        else
            platform::writeFileAtomically(folder / "tokenizer.json", "[]");
        EXPECT_ANY_THROW(made->loadModels(folder)) << broken;
        EXPECT_EQ(made->displayName(), "Nemotron 0.6B (560ms)") << broken;
    }
    // 8960 samples fill one chunk of the old 56-frame set but only half of a 112-frame one. The
    // token 0 therefore proves that the earlier config and models are still in use.
    feed(*made, std::vector<float>(8960, 0.0f));
    made->processBufferedAudio();
    EXPECT_EQ(made->currentTranscript(), "0");
}

TEST_F(NemotronTest, OnlyTheEncoderDecidesTheDownload)
{
    const std::string hubRepo = "ZerrantInference/nemotron-speech-streaming-en-0.6b-coreml";
    const auto root = MLModelConfigurationUtils::defaultModelsDirectory();
    const auto source = modelSet();
    hub.addFolder(hubRepo, source, "nemotron_coreml_1120ms");

    StreamingNemotronAsrManager fetched;
    fetched.loadModels();
    EXPECT_TRUE(fs::exists(root / "nemotron-streaming/1120ms/encoder/encoder_int8.mlmodelc"));
    const auto requests = hub.requestCount();

    // The encoder present: no request, even with the tokenizer gone (the load fails).
    hub.setFileStatus(500);
    // From here any request would fail. The load throws in either case because the tokenizer is
    // gone, so only the unchanged request count shows that nothing was asked of the hub.
    hub.setListingStatus(500);
    fs::remove(root / "nemotron-streaming/1120ms/tokenizer.json");
    StreamingNemotronAsrManager cached;
    EXPECT_ANY_THROW(cached.loadModels());
    EXPECT_EQ(hub.requestCount(), requests);
}

} // namespace
} // namespace zerrant::StreamingNemotronAsrManagerTesting
