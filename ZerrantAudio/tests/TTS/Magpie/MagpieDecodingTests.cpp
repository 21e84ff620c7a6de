/*
 * Runs the path from tokens to samples on tiny models written to a temporary folder: text encoder,
 * prefill of the key and value caches, the step loop, then the nanocodec. The cache, prefill and
 * nanocodec are first tested directly with arrays whose numbers show where each element went. The
 * fixture's tests then go through the synthesizer and compare frame counts, samples, log lines and
 * exact error texts. Tests that change the repository must call load again, because the store
 * holds the models it has already loaded.
 */
#include "MagpieTestSupport.h"

#include "ZerrantAudio/TTS/Magpie/MagpieChunker.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieKvCache.h"
#include "ZerrantAudio/TTS/Magpie/MagpieModelStore.h"
#include "ZerrantAudio/TTS/Magpie/MagpieNanocodec.h"
#include "ZerrantAudio/TTS/Magpie/MagpiePrefill.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizer.h"

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

using namespace zerrant;
namespace fs = std::filesystem;
namespace mtiny = zerrant::testsupport::MagpieTiny;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::testsupport::thrownError;

namespace {

// A loaded tiny repository on disk; every network request is refused.
class MagpieDecoding : public ::testing::Test {
protected:
    // Writes the repository and builds the three objects on top of it. A later call replaces them,
    // so a test can go through several repositories; the tokenizer files and the store must exist
    // before the synthesizer is made from them.
    void load(const mtiny::RepositoryOptions& options = {})
    {
        mtiny::writeRepository(temp.path() / "magpie-tts", options);
        store = std::make_shared<MagpieModelStore>(temp.path(), platform::ComputeUnits::cpuOnly,
            std::set<MagpieLanguage>{}, MagpieNanocodecPrecision::fp32);
        store->load();
        tokenizer = std::make_shared<MagpieTokenizer>(temp.path() / "magpie-tts" / "tokenizer", 3);
        synthesizer = std::make_shared<MagpieSynthesizer>(store, tokenizer);
    }
    // The fixed seed keeps runs comparable: tests expect equal frames and samples from separate
    // calls.
    MagpieSynthesisOptions options(int64_t maxSteps, int64_t minFrames) const
    {
        MagpieSynthesisOptions o;
        o.maxSteps = maxSteps;
        o.minFrames = minFrames;
        o.seed = 1;
        return o;
    }
    // Enters below the chunker, with the tokens of one word, so the frame count depends on the
    // loop alone and no pauses or samples are involved.
    MagpieSynthesizer::ChunkFrames frames(const MagpieSynthesisOptions& o)
    {
        return synthesizer->generateFrames(tokenizer->tokenize("HELLO", MagpieLanguage::english, o), MagpieSpeaker::aria, o);
    }

    // Members are destroyed in reverse order: the synthesizer and store go first, then the request
    // hook, and the folder with the model files last.
    platform::testsupport::TemporaryFolder temp;
    platform::testsupport::RecordedLog log;
    // Must be declared before `hook`, whose initialiser reads it.
    std::shared_ptr<platform::testsupport::RefuseEveryRequest> refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook hook{refuse};
    std::shared_ptr<MagpieModelStore> store;
    std::shared_ptr<MagpieTokenizer> tokenizer;
    std::shared_ptr<MagpieSynthesizer> synthesizer;
};

// Cache arrays are float16, so step outputs made for these tests need that type as well.
MultiArray magpieHalfArray(std::vector<int64_t> shape, float value)
{
    MultiArray array(std::move(shape), MultiArrayDataType::float16);
    array.fill(value);
    return array;
}

} // namespace

TEST(MagpieKvCache, LayersNamesAndSwaps)
{
    // A cache without layers is valid: it adds no inputs and asks nothing of the outputs, so even
    // an empty provider is accepted. At the other end, 13 layers are refused.
    MagpieKvCache empty(0, 8, 2, 4);
    platform::DictionaryFeatureProvider inputs;
    empty.addInputs(inputs);
    EXPECT_EQ(inputs.size(), 0u);
    EXPECT_EQ(empty.currentPosition(), 0);
    EXPECT_NO_THROW(empty.update(platform::DictionaryFeatureProvider{}));
    EXPECT_NO_THROW(empty.loadPrefill(platform::DictionaryFeatureProvider{}, 3));
    EXPECT_THROW(MagpieKvCache(13, 8, 2, 4), std::invalid_argument);

    MagpieKvCache cache(3, 8, 2, 4);
    cache.addInputs(inputs);
    // `inputs` is still empty from above, so these nine names come from this cache alone: key,
    // value and position, layer by layer.
    EXPECT_EQ(inputs.featureNames(), (std::vector<std::string>{"cache_k0", "cache_v0", "position0", "cache_k1", "cache_v1",
                                         "position1", "cache_k2", "cache_v2", "position2"}));
    // Identity is compared, not content, since two freshly made arrays could hold equal numbers.
    // One swap puts the other array in front, and a second brings the first one back.
    const auto front = cache.cachesK[1];
    cache.swapBackings();
    EXPECT_FALSE(cache.cachesK[1].isSameArray(front));
    cache.swapBackings();
    EXPECT_TRUE(cache.cachesK[1].isSameArray(front));

    // An output set without new_v_5: layers 0 and 1 already took theirs.
    platform::DictionaryFeatureProvider outputs;
    for (size_t i = 0; i < 3; ++i) {
        outputs.set(std::string(MagpieKvCache::decoderStepKeyOutputNames[i]), magpieHalfArray({1, 8, 2, 4}, 1));
        if (i < 2)
            outputs.set(std::string(MagpieKvCache::decoderStepValueOutputNames[i]), magpieHalfArray({1, 8, 2, 4}, 1));
        outputs.set(std::string(MagpieKvCache::decoderStepPositionOutputNames[i]), magpieHalfArray({1}, 9));
    }
    // update takes the layers in order and stops at the first missing output, without undoing the
    // layers before it.
    const auto error = thrownError<MagpieError>([&] { cache.update(outputs); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "Magpie decoder_step inference failed: missing V cache output key new_v_5");
    // The 9 must come from a layer updated before the failure, as the last layer still holds 0.
    // Its own position output was supplied but not stored, so a layer is changed only once its
    // value output has been found.
    EXPECT_EQ(cache.currentPosition(), 9);
    EXPECT_EQ(cache.positions[2].value(0), 0.0) << "the failing layer keeps its state";
}

TEST(MagpieKvCache, PrefillOutputsAreChecked)
{
    MagpieKvCache cache(1, 8, 2, 4);
    // The first axis separates keys from values. Each half has 1 × 8 × 2 × 4 = 64 elements, so
    // elements 0 to 63 are keys and 64 to 127 are values; reading key 63 and value 0 checks both
    // sides of that border.
    MultiArray both({2, 1, 8, 2, 4}, MultiArrayDataType::float16);
    for (int64_t i = 0; i < both.count(); ++i)
        both.setValue(i, i < 64 ? 1.0 : 2.0);
    cache.loadPrefill(platform::DictionaryFeatureProvider{{"var_208", both}}, 110);
    // The position is the number passed in; it isn't derived from the array's shape.
    EXPECT_EQ(cache.currentPosition(), 110);
    EXPECT_EQ(cache.cachesK[0].value(63), 1.0);
    EXPECT_EQ(cache.cachesV[0].value(0), 2.0);
    const struct {
        MultiArray output;
        const char* text;
    } rows[] = {
        {MultiArray({2, 1, 8, 2, 4}, MultiArrayDataType::float32), "prefill output var_208 dtype is 65568, expected fp16"},
        {MultiArray({1, 8, 2, 4}, MultiArrayDataType::float16), "prefill output var_208 has unexpected shape [1, 8, 2, 4]"},
    };
    for (const auto& row : rows) {
        const auto error = thrownError<MagpieError>([&] { cache.loadPrefill(platform::DictionaryFeatureProvider{{"var_208", row.output}}, 4); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->second(), row.text);
        EXPECT_EQ(error->first(), "decoder_prefill");
    }
    auto [output, mask] = MagpiePrefill::makeUnconditionalEncoderInputs({1, 256, 16}, 256);
    EXPECT_EQ(output.shape(), (std::vector<int64_t>{1, 256, 16}));
    double sum = 0;
    for (int64_t i = 0; i < mask.count(); ++i)
        sum += mask.value(i);
    // Together with the entry at {0, 0}, the sum puts the whole weight of the mask on the first
    // position.
    EXPECT_EQ(sum, 1.0);
    EXPECT_EQ(mask.value({0, 0}), 1.0);
    // Despite its name, the function must clear float16 arrays too.
    auto half = magpieHalfArray({3}, 5);
    MagpiePrefill::zeroFillFloat32(half);
    EXPECT_EQ(half.toVector<float>(), (std::vector<float>{0, 0, 0}));
}

TEST_F(MagpieDecoding, PrefillFormsFillTheSameCache)
{
    load();
    const auto bundle = store->constants();
    // The context is a flat array of 4 rows of 16 floats, which is why both calls below pass 4 and
    // 16.
    const auto& context = bundle->speakerEmbeddings[1];
    const auto encoded = synthesizer->runTextEncoder(std::vector<int32_t>(256, 1), std::vector<float>(256, 1.0f), 1, 256, store->textEncoder());
    const MagpiePrefill prefill(store->decoderStep());
    MagpieKvCache batched(2, 64, 2, 4), stepwise(2, 64, 2, 4);
    // One call of the prefill model fills all four positions here, while the stepwise form runs
    // the step model once per context row. Both must leave the same cache, since the synthesizer
    // can use either.
    prefill.prefill(store->decoderPrefill(), context, 4, 16, encoded.first, encoded.second, batched);
    prefill.prefillStepwise(context, 4, 16, encoded.first, encoded.second, stepwise);
    EXPECT_EQ(batched.currentPosition(), 4);
    EXPECT_EQ(stepwise.currentPosition(), 4);
    EXPECT_EQ(batched.cachesK[1].toVector<float>(), stepwise.cachesK[1].toVector<float>());
    // Row 3 is the last of the four context rows. Float16 can't hold 0.2 exactly, hence the
    // tolerance.
    EXPECT_NEAR(stepwise.cachesV[0].value({0, 3, 1, 2}), 0.2, 1e-3) << "speaker 1's context row, in float16";
    MagpieKvCache none(2, 64, 2, 4);
    // With no context rows there is no step to run, and the position stays at 0.
    prefill.prefillStepwise({}, 0, 16, encoded.first, encoded.second, none);
    EXPECT_EQ(log.messagesOf("MagpiePrefill").back(), "Prefill complete: position = 0");
    // 5 floats can't fill 4 × 16 = 64, and the mismatch is refused as a wrong argument, not as a
    // failed inference.
    EXPECT_THROW(prefill.prefill(store->decoderPrefill(), std::vector<float>(5), 4, 16, encoded.first, encoded.second, none),
        std::invalid_argument);
}

TEST_F(MagpieDecoding, LoopEndsOnEosBudgetOrFullCache)
{
    struct Row {
        const char* name;
        int64_t eosStep;
        int64_t maxSteps;
        int64_t minFrames;
        int64_t frames; // 0: "no audio frames generated"
        bool onEos;
    };
    // The step that yields EOS adds no frame, so EOS at step 3 leaves the frames of steps 0, 1 and
    // 2. In the second row EOS is due from step 2 but held back until four frames exist. In the
    // last row the 4 context positions leave 60 of the 64 cache positions for frames.
    const Row rows[] = {
        {"EOS at step 3", 3, 50, 0, 3, true},
        {"EOS below minFrames is masked", 2, 50, 4, 4, true},
        {"minFrames above maxSteps", 3, 16, 32, 16, false},
        {"no steps", 1000, 0, 0, 0, false},
        {"EOS at step 0", 0, 50, 0, 0, false},
        {"cache bound", 1000, 100, 0, 60, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mtiny::RepositoryOptions repository;
        repository.constants.eosStep = row.eosStep;
        load(repository);
        // Drops the lines written by loading and by earlier rows, so the counts below cover a
        // single generation.
        log.forget();
        const auto o = options(row.maxSteps, row.minFrames);
        // Ending without a frame is an error, whether the budget was zero or EOS came first.
        if (row.frames == 0) {
            const auto error = thrownError<MagpieError>([&] { frames(o); });
            ASSERT_TRUE(error);
            EXPECT_STREQ(error->what(), "Magpie synthesize inference failed: no audio frames generated");
            continue;
        }
        const auto result = frames(o);
        EXPECT_EQ(result.numFrames, row.frames);
        EXPECT_EQ(result.finishedOnEos, row.onEos);
        ASSERT_EQ(result.codebookRows.size(), 2u);
        EXPECT_EQ(result.codebookRows[0], std::vector<int32_t>(static_cast<size_t>(row.frames), mtiny::code0));
        EXPECT_EQ(result.codebookRows[1], std::vector<int32_t>(static_cast<size_t>(row.frames), mtiny::code1));
        const bool warned = !log.messagesOf("MagpieSynthesizer", "Decoder cache full").empty();
        EXPECT_EQ(warned, std::string(row.name) == "cache bound");
        EXPECT_EQ(log.messagesOf("MagpieSynthesizer", "Prefill done in").size(), 1u);
        EXPECT_TRUE(log.messagesOf("MagpieSynthesizer", "Prefill done in")[0].ends_with("(fast batched)"));
    }
}

TEST_F(MagpieDecoding, FallbacksGiveTheSameFrames)
{
    mtiny::RepositoryOptions repository;
    repository.constants.eosStep = 5;
    load(repository);
    auto o = options(50, 0);
    // With guidance at 2 the loop keeps a second, unconditional cache beside the conditional one,
    // which the count of two rejections below relies on.
    o.cfgScale = 2.0f;
    const auto reference = frames(o);
    EXPECT_TRUE(log.messagesOf("MagpieSynthesizer", "decoder_step outputBackings rejected").empty());

    repository.step = mtiny::StepVariant::rejectsBackings;
    repository.prefill = false;
    // Without this, the decoder_prefill of the first load could still be found, and the slow loop
    // would not be reached.
    fs::remove_all(temp.path() / "magpie-tts");
    load(repository);
    EXPECT_EQ(log.messagesOf("MagpieModelStore", "Optional model decoder_prefill.mlmodelc not present").size(), 1u);
    log.forget();
    const auto fallback = frames(o);
    // Neither the refused output backings nor the missing prefill model may change the codes; they
    // only change how the arrays are obtained.
    EXPECT_EQ(fallback.codebookRows, reference.codebookRows);
    // The refusal is remembered for each cache: several steps run, yet each cache reports it once.
    EXPECT_EQ(log.messagesOf("MagpieSynthesizer", "decoder_step outputBackings rejected").size(), 2u) << "one line per cache";
    EXPECT_TRUE(log.messagesOf("MagpieSynthesizer", "Prefill done in")[0].ends_with("(slow loop)"));

    repository.step = mtiny::StepVariant::float32HiddenNoBacking;
    fs::remove_all(temp.path() / "magpie-tts");
    load(repository);
    const auto error = thrownError<MagpieError>([&] { frames(o); });
    ASSERT_TRUE(error);
    // The counts agree at 16, so it is the float32 type that is refused. The hidden state isn't
    // converted silently.
    EXPECT_EQ(error->second(), "decoder hidden mismatch (dtype=65568 count=16 expected=16)");
}

TEST(MagpieNanocodec, WindowsTileTheOutput)
{
    platform::testsupport::TemporaryFolder temp;
    struct Row {
        int64_t tIn;
        int64_t frames;
        int64_t stride;
        mtiny::AudioVariant audio;
    };
    // The stride is the number of new frames per window, and the rest of the window overlaps: 256
    // − 256 = 0, 64 − 48 = 16 and 10 − 1 = 9 frames.
    const Row rows[] = {
        {256, 300, 256, mtiny::AudioVariant::float32},
        {64, 100, 48, mtiny::AudioVariant::float32},
        {10, 12, 1, mtiny::AudioVariant::float16},
        {0, 20, 256, mtiny::AudioVariant::float32}, // no window declared: 256
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tIn);
        // The window size is part of the folder name, so the models stay apart and n10 can be
        // loaded again after the loop.
        const auto folder = temp.path() / ("n" + std::to_string(row.tIn) + ".mlmodelc");
        mtiny::writeNanocodec(folder, row.tIn, row.audio);
        const MagpieNanocodec codec(platform::CompiledModel::load(folder), 2, 1024);
        EXPECT_EQ(codec.stride(), row.stride);
        const int64_t tIn = row.tIn > 0 ? row.tIn : 256;
        EXPECT_EQ(codec.tIn(), tIn);
        std::vector<std::vector<int32_t>> codes(2, std::vector<int32_t>(static_cast<size_t>(row.frames)));
        // Codes that rise by 2 per frame make each frame recognisable in the samples, where the
        // tiny model adds the frame's index within its window.
        for (int64_t f = 0; f < row.frames; ++f)
            codes[0][static_cast<size_t>(f)] = static_cast<int32_t>(f * 2);
        const auto samples = codec.decode(codes);
        ASSERT_EQ(static_cast<int64_t>(samples.size()), row.frames * 1024);
        const int64_t overlap = tIn - row.stride;
        for (int64_t f = 0; f < row.frames; ++f) {
            // Frame f comes from the window starting at the stride multiple at or below it.
            const int64_t start = f / row.stride * row.stride;
            // The first `overlap` frames of a window are context and are dropped. With a window of
            // 64 and a stride of 48, frame 50 belongs to the window for 48 and sits at index 50 −
            // 48 + 16 = 18, so its samples are 100 + 18 = 118.
            const float expected = static_cast<float>(f * 2 + (f - start + overlap));
            ASSERT_EQ(samples[static_cast<size_t>(f * 1024)], expected) << f;
            // Checking the first and the last sample of the frame catches a shift by even one
            // sample.
            ASSERT_EQ(samples[static_cast<size_t>(f * 1024 + 1023)], expected) << f;
        }
        EXPECT_TRUE(codec.decode({{}, {}}).empty());
    }
    mtiny::writeNanocodec(temp.path() / "silent.mlmodelc", 64, mtiny::AudioVariant::missing);
    const MagpieNanocodec silent(platform::CompiledModel::load(temp.path() / "silent.mlmodelc"), 2, 1024);
    const auto error = thrownError<MagpieError>([&] { silent.decode({{1}, {1}}); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "Magpie nanocodec inference failed: missing 'audio' output key");
    // A window whose audio is shorter than its overlap adds nothing.
    const MagpieNanocodec longer(platform::CompiledModel::load(temp.path() / "n10.mlmodelc"), 2, 1024 * 2);
    const auto quiet = longer.decode({{1, 2, 3}, {0, 0, 0}});
    EXPECT_EQ(quiet, std::vector<float>(3 * 2048, 0.0f));
}

TEST_F(MagpieDecoding, ChunksJoinWithPausesAndReproduce)
{
    mtiny::RepositoryOptions repository;
    repository.constants.eosStep = 5;
    load(repository);
    // There are only two sentences here. The second is too long for one chunk and is cut at its
    // comma, which makes the third chunk and gives the second its pause of 80 ms.
    const std::string text = "HELLO THERE THIS IS THE FIRST OF THREE SENTENCES THAT ARE LONG ENOUGH TO STAY APART. "
                             "AND HERE IS THE SECOND SENTENCE WHICH IS ALSO LONG ENOUGH TO STAND ALONE, "
                             "THEN THE THIRD SENTENCE ENDS THE TEXT WITH ONE MORE PHRASE OF WORDS.";
    auto o = options(50, 0);
    // Scaling would hide the raw levels 5 to 9 that are compared below.
    o.peakNormalize = false;
    const auto result = synthesizer->synthesize(text, MagpieSpeaker::john, MagpieLanguage::english, o);
    const auto chunkLines = log.messagesOf("MagpieSynthesizer", "Synthesizing chunk ");
    ASSERT_EQ(chunkLines.size(), 3u);
    EXPECT_TRUE(chunkLines[1].starts_with("Synthesizing chunk 2/3 ("));
    // Three chunks of five frames each, since EOS comes at step 5 in each of them.
    EXPECT_EQ(result.codeCount, 15);
    EXPECT_TRUE(result.finishedOnEos);
    EXPECT_EQ(result.sampleRate, 22050);
    const auto chunks = MagpieChunker::chunk(text, MagpieLanguage::english);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].pauseAfterMs, 250);
    EXPECT_EQ(chunks[1].pauseAfterMs, 80);
    // At 22050 samples per second, 250 ms are 5512.5 samples, cut to 5512, and 80 ms are 1764. The
    // last chunk ends in a full stop but adds no pause, because nothing follows it.
    ASSERT_EQ(result.samples.size(), 15u * 1024u + 5512u + 1764u);
    // Each chunk's five frames: levels 5, 6, 7, 8, 9 (code plus window frame); then a pause.
    size_t at = 0;
    for (const size_t pause : {size_t{5512}, size_t{1764}, size_t{0}}) {
        for (int frame = 0; frame < 5; ++frame, at += 1024)
            ASSERT_EQ(result.samples[at], static_cast<float>(mtiny::code0 + frame)) << at;
        for (size_t i = 0; i < pause; ++i, ++at)
            ASSERT_EQ(result.samples[at], 0.0f) << at;
    }
    EXPECT_EQ(synthesizer->synthesize(text, MagpieSpeaker::john, MagpieLanguage::english, o).samples, result.samples);

    // One chunk: the caller's options apply unchanged, peak normalisation included.
    o.peakNormalize = true;
    const auto one = synthesizer->synthesize("HELLO.", MagpieSpeaker::john, MagpieLanguage::english, o);
    EXPECT_EQ(one.codeCount, 5);
    EXPECT_FLOAT_EQ(*std::max_element(one.samples.begin(), one.samples.end()), 0.9f);

    std::vector<float> samples{0.45f, -0.2f, 0.0f};
    MagpieSynthesizer::peakNormalize(samples);
    // The peak of 0.45 is brought to 0.9, so every sample is doubled and the signs stay.
    EXPECT_EQ(samples, (std::vector<float>{0.9f, -0.4f, 0.0f}));
    std::vector<float> silence(4, 0.0f);
    MagpieSynthesizer::peakNormalize(silence);
    // Silence has no peak to scale by and must come back unchanged.
    EXPECT_EQ(silence, std::vector<float>(4, 0.0f));
}

TEST_F(MagpieDecoding, AFailingChunkEndsTheCall)
{
    mtiny::RepositoryOptions repository;
    repository.constants.eosStep = 5;
    load(repository);
    // The chunker doesn't cut inside a word, so these 300 letters reach the tokenizer in one chunk
    // and exceed the limit of 256 tokens.
    const std::string longWord(300, 'A');
    const std::string text = "HELLO THERE THIS IS THE FIRST OF THREE SENTENCES THAT ARE LONG ENOUGH TO STAY APART. " + longWord
        + ". THEN THE THIRD SENTENCE ENDS THE TEXT WITH ONE MORE PHRASE OF WORDS AND SOME MORE.";
    const auto error = thrownError<MagpieError>(
        [&] { synthesizer->synthesize(text, MagpieSpeaker::john, MagpieLanguage::english, options(50, 0)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), MagpieErrorKind::textTooLong);
    // The word and its full stop are 301 characters, and the count is one above that.
    EXPECT_EQ(error->count(), 302);
    // The failing chunk has already logged its start. The first chunk's audio is not returned, as
    // the error ends the whole call.
    EXPECT_EQ(log.messagesOf("MagpieSynthesizer", "Synthesizing chunk ").size(), 2u) << "the third chunk never starts";
    const auto phonemes = thrownError<MagpieError>([&] {
        // Tokens passed in directly skip the chunker and tokenizer, but the same limit holds: 257
        // is the first length refused.
        MagpiePhonemeTokens tokens{std::vector<int32_t>(257, 10), MagpieLanguage::english};
        tokens.tokenIds.back() = 3;
        synthesizer->synthesize(tokens, MagpieSpeaker::john, options(5, 0));
    });
    ASSERT_TRUE(phonemes);
    EXPECT_EQ(phonemes->count(), 257);
    EXPECT_EQ(phonemes->limit(), 256);
}

TEST_F(MagpieDecoding, PrefillModelsOfAnotherTypeOrShapeFailTheChunk)
{
    const struct {
        mtiny::PrefillVariant variant;
        const char* text;
    } rows[] = {
        {mtiny::PrefillVariant::float32, "Magpie decoder_prefill inference failed: prefill output var_208 dtype is 65568, expected fp16"},
        {mtiny::PrefillVariant::wrongShape, "Magpie decoder_prefill inference failed: prefill output var_208 has unexpected shape [1, 64, 2, 4]"},
    };
    for (const auto& row : rows) {
        fs::remove_all(temp.path() / "magpie-tts");
        mtiny::RepositoryOptions repository;
        // Keeps writeRepository, which runs again inside load, from writing its own prefill model
        // over the variant placed here.
        repository.prefill = false;
        mtiny::writeRepository(temp.path() / "magpie-tts", repository);
        mtiny::writeDecoderPrefill(temp.path() / "magpie-tts" / "decoder_prefill.mlmodelc", row.variant);
        load(repository);
        // Loading accepts these models, and the fault shows when the prefill output is checked. A
        // prefill model that is present but gives wrong output ends the call; the slow loop
        // replaces only an absent one.
        const auto error = thrownError<MagpieError>([&] { frames(options(5, 0)); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->what(), row.text);
    }
}
