/*
 * Runs the synthesizer over tiny models whose arithmetic is simple enough for exact sample counts,
 * first samples and error texts to be worked out by hand. The fixture copies one model variant
 * into the test's folder, loads a store from it and builds a synthesizer on that store. The first
 * tests follow token ids, durations, seeds and style weights through the stages. The later ones
 * break a single model output or a caller argument and expect a specific error. Inputs come from
 * fixed formulas, so a failing number can be traced back to a band, frame or token.
 */
#include "StyleTTS2VoiceFixture.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ModelStore.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2NoiseSource.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Synthesizer.h"

#include "Platform/ML/PredictionObserver.h"

#include <atomic>
#include <memory>

using namespace zerrant;
using namespace zerrant::testsupport;
namespace styleTiny = zerrant::testsupport::StyleTTS2TinyModels;
using Variant = styleTiny::Variant;

namespace {

// Kept at file scope because the observer is a free function and has no object to count into. A
// test that uses it must set it to zero first.
std::atomic<int> synthesisPredictions{0};
void countSynthesisPrediction(std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point) { ++synthesisPredictions; }

class StyleTTS2Synthesis : public StyleTTS2VoiceTest {
protected:
    // A synthesizer over a store loaded offline from a variant's folders.
    std::shared_ptr<StyleTTS2ModelStore> storeOf(Variant variant)
    {
        // The variant's number names the folder, so one test can hold stores of several variants
        // without mixing their files, for example v0 beside v3.
        const auto target = folder.path() / ("v" + std::to_string(static_cast<int>(variant)));
        // The true also copies the models for axes 64, 128 and 256, which inputs above 57 tokens
        // need.
        styleTiny::copyDefaults(target / "styletts2", true, variant);
        auto store = std::make_shared<StyleTTS2ModelStore>(target, platform::ComputeUnits::cpuOnly);
        store->load();
        return store;
    }
    StyleTTS2Synthesizer synthesizerOf(Variant variant = Variant::standard) { return StyleTTS2Synthesizer(storeOf(variant)); }

    // 80 × 3 values: band j of frame t is j / 10 + t.
    static std::vector<float> referenceMel(int64_t frames = 3)
    {
        // Values are stored band by band, so band j of frame t sits at j * frames + t. With 3
        // frames, band 3 fills indices 9 to 11 with 0.3, 1.3 and 2.3, whose mean is 1.3.
        std::vector<float> mel(static_cast<size_t>(80 * frames));
        for (int64_t j = 0; j < 80; ++j)
            for (int64_t t = 0; t < frames; ++t)
                mel[static_cast<size_t>(j * frames + t)] = static_cast<float>(j) / 10.0f + static_cast<float>(t);
        return mel;
    }
    static std::vector<int32_t> ids(int count)
    {
        // Gives 17, 24, 31, 38 and so on, within 17 to 166. No id is 0, so a real token can't be
        // mistaken for padding.
        std::vector<int32_t> values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values[static_cast<size_t>(i)] = 17 + (i * 7) % 150;
        return values;
    }
};

} // namespace

TEST_F(StyleTTS2Synthesis, StagesSeeTheIdsPaddedToTheTokenAxis)
{
    const auto synthesizer = synthesizerOf();
    const auto tenIds = ids(10);
    // The result is channel-major: token 1 (id 24) in channel 2 is at 2 * 10 + 1 and equals 72.
    // Exact equality also checks the length and mask inputs, since the tiny encoder shifts its
    // output by thousands when they don't fit the ids.
    const auto [tEn, channels] = synthesizer.runTextEncoder(tenIds);
    ASSERT_EQ(channels, 4);
    for (int64_t c = 0; c < 4; ++c)
        for (int64_t t = 0; t < 10; ++t)
            EXPECT_EQ(tEn[c * 10 + t], static_cast<float>(tenIds[t] * (c + 1)));

    // Each pair leaves padding behind the ids: 47, 6 and 127 positions.
    for (const auto& [count, axis] : {std::pair{10, int64_t{57}}, std::pair{58, int64_t{64}}, std::pair{129, int64_t{256}}}) {
        const auto input = ids(count);
        const auto bert = synthesizer.runBert(input, axis);
        ASSERT_EQ(bert.hidden, 8) << count;
        ASSERT_EQ(bert.bertDur.size(), static_cast<size_t>(axis * 8)) << count;
        ASSERT_EQ(bert.dEnChannels, 6);
        // The model returns d_en over the whole axis, yet the stage hands back just the columns of
        // real tokens: 6 * 10 values rather than 6 * 57 in the first case. The duration stage
        // takes its token count from this width.
        ASSERT_EQ(bert.dEn.size(), static_cast<size_t>(6 * count));
        for (int64_t t = 0; t < axis; ++t) {
            const bool real = t < count;
            // Unlike d_en, bertDur is token-major and keeps its padding. Channel 0 carries the
            // masked id and channel 1 the mask itself, so a wrong id and a wrong mask fail
            // separately.
            EXPECT_EQ(bert.bertDur[t * 8], real ? static_cast<float>(input[t]) : 0.0f) << t;
            EXPECT_EQ(bert.bertDur[t * 8 + 1], real ? 1.0f : 0.0f) << t;
        }
        for (int64_t c = 0; c < 6; ++c)
            EXPECT_EQ(std::vector<float>(bert.dEn.begin() + c * count, bert.dEn.begin() + (c + 1) * count),
                std::vector<float>(input.begin(), input.end()));
    }
}

TEST_F(StyleTTS2Synthesis, DurationsSetTheFramesAndTheSamples)
{
    const auto synthesizer = synthesizerOf();
    const std::vector<int32_t> scripted{4, 3, 5}; // 2, 1 and 3 frames
    // The waveform has 1850 samples before the last 50 are cut, which leaves 1800, or 300 for each
    // of the 6 frames.
    const auto samples = synthesizer.synthesize(scripted, referenceMel(), 3, 1, 0.3f, 0.7f);
    EXPECT_EQ(samples.size(), 300u * 6u); // x_pre of 12 frames: 150 × 12 + 50, trimmed
    EXPECT_EQ(log.messagesOf("StyleTTS2Synthesizer"), std::vector<std::string>{"StyleTTS2 alignment: 3 tokens → 6 frames"});
    // These counts sit on the edges of the token axes: 57, 128 and 256 fill one exactly, while 58
    // and 129 are the first that need the next.
    for (const int count : {57, 58, 128, 129, 256}) {
        const auto input = ids(count);
        EXPECT_EQ(synthesizer.synthesize(input, referenceMel(), 3, 1, 0.3f, 0.7f).size(),
            static_cast<size_t>(300 * styleTiny::framesOf(input)))
            << count;
    }
}

TEST_F(StyleTTS2Synthesis, SeedsAndStyleWeights)
{
    const auto synthesizer = synthesizerOf();
    const auto input = ids(12);
    const auto mel = referenceMel();
    const auto run = [&](uint64_t seed, float alpha, float beta) { return synthesizer.synthesize(input, mel, 3, seed, alpha, beta); };
    EXPECT_EQ(run(5, 0.3f, 0.7f), run(5, 0.3f, 0.7f));
    // Seed 0 stands for the default seed rather than being a seed of its own.
    EXPECT_EQ(run(0, 0.3f, 0.7f), run(StyleTTS2NoiseSource::defaultSeed, 0.3f, 0.7f));
    EXPECT_NE(run(5, 0.3f, 0.7f), run(6, 0.3f, 0.7f));
    EXPECT_EQ(run(5, 0, 0), run(6, 0, 0)); // the reference style alone

    // The first sample is acoustic[0] + prosodic[0]; s_pred = noise + ref_s.
    const auto reference = synthesizer.runRefEncoder(mel, 3);
    // Relies on the synthesizer using a seed's first 256 draws as the sampler's initial noise.
    // Drawing anything else earlier would break the expected values below.
    const auto noise = StyleTTS2NoiseSource(9).gaussians(256);
    // The corner pairs {0, 1} and {1, 0} would expose swapped weights, and the last pair checks
    // real blending.
    const float weights[][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0.3f, 0.7f}};
    for (const auto& [alpha, beta] : weights) {
        // Entries 0 and 128 open the acoustic and prosodic halves of the style. With both weights
        // 0 the sum is reference[0] + reference[128] = 1.0 + 7.08 = 8.08, where 7.08 is the mean
        // of band 48 (5.8) plus 1.28.
        const float acoustic = alpha * (noise[0] + reference[0]) + (1 - alpha) * reference[0];
        const float prosodic = beta * (noise[128] + reference[128]) + (1 - beta) * reference[128];
        EXPECT_NEAR(run(9, alpha, beta).front(), acoustic + prosodic, 1e-4f) << alpha << " " << beta;
    }
    EXPECT_NEAR(reference[3], (3.0f / 10 + 1) + 0.03f, 1e-5f); // band 3's mean
}

TEST_F(StyleTTS2Synthesis, ModelsOfferingOtherShapesAreRefused)
{
    const auto mel = referenceMel();
    const auto input = ids(10);
    // Each variant changes one stage's output, so the stages before it succeed and the error must
    // name that stage. Ten ids run on the 57 axis, hence the 57 in the bert texts.
    const struct {
        Variant variant;
        StyleTTS2ErrorKind kind;
        std::string text;
    } cases[] = {
        {Variant::wideDEn, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 bert.d_en tensor shape mismatch: expected [1, C, 57], got [1, 6, 64]"},
        {Variant::emptyDEn, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 bert.d_en tensor shape mismatch: expected [1, C, 57], got [0, 6, 57]"},
        {Variant::twoSourceOutputs, StyleTTS2ErrorKind::inferenceFailed,
            "StyleTTS2 fused_f0n_har_source inference failed: expected 3 outputs, got 2"},
        {Variant::shortStyle, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 ref_encoder tensor shape mismatch: expected [1, 256], got [1, 255]"},
        {Variant::oddTextEncoder, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 text_encoder tensor shape mismatch: expected [1, C, 10], got [1, 41]"},
        {Variant::logitsForOtherCount, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 duration_logits tensor shape mismatch: expected [1, 10, C], got [1, 11, 50]"},
        {Variant::emptyLogits, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 duration_logits tensor shape mismatch: expected [1, 10, C], got [0, 10, 50]"},
    };
    for (const auto& c : cases) {
        const auto synthesizer = synthesizerOf(c.variant);
        expectVoiceError([&] { synthesizer.synthesize(input, mel, 3, 1, 0.3f, 0.7f); }, c.kind, c.text);
    }
    // Stands outside the table because its text depends on the frame count: these ten ids make 21
    // frames, so 42 columns are expected and 43 arrive.
    const auto wide = synthesizerOf(Variant::wideXPre);
    const auto frames = styleTiny::framesOf(input);
    expectVoiceError([&] { wide.synthesize(input, mel, 3, 1, 0.3f, 0.7f); }, StyleTTS2ErrorKind::invalidTensorShape,
        "StyleTTS2 decoder_pre tensor shape mismatch: expected [1, 512, " + std::to_string(2 * frames) + "], got [1, 512, "
            + std::to_string(2 * frames + 1) + "]");

    // The 50 samples cut from the end leave 1 of 51 here and none of 50 below; an empty result is
    // not an error.
    EXPECT_EQ(synthesizerOf(Variant::shortWaveform).synthesize(input, mel, 3, 1, 0.3f, 0.7f).size(), 1u);
    EXPECT_TRUE(synthesizerOf(Variant::silentWaveform).synthesize(input, mel, 3, 1, 0.3f, 0.7f).empty());

    // A transposed view of t_en reads as its logical order.
    const auto standard = synthesizerOf();
    const auto transposed = synthesizerOf(Variant::transposedTextEncoder);
    EXPECT_EQ(transposed.runTextEncoder(input).first, standard.runTextEncoder(input).first);
    EXPECT_EQ(transposed.synthesize(input, mel, 3, 1, 0.3f, 0.7f), standard.synthesize(input, mel, 3, 1, 0.3f, 0.7f));
}

TEST_F(StyleTTS2Synthesis, CallerErrorsComeBeforeAnyPrediction)
{
    // The test keeps its own handle on the store so that it can unload it later under a living
    // synthesizer.
    auto store = storeOf(Variant::standard);
    const StyleTTS2Synthesizer synthesizer(store);
    const auto mel = referenceMel();
    // Reset and installed after the store has loaded, so nothing that happens during loading is
    // counted.
    synthesisPredictions = 0;
    platform::setPredictionObserver(countSynthesisPrediction);
    // The second case claims 4 frames, which needs 320 values, but passes 240. In the third, size
    // and frame count agree at zero and are still refused. The last is one token over the largest
    // axis.
    const struct {
        std::vector<int32_t> ids;
        std::vector<float> mel;
        int64_t frames;
        StyleTTS2ErrorKind kind;
        std::string text;
    } cases[] = {
        {{}, mel, 3, StyleTTS2ErrorKind::invalidTensorShape, "StyleTTS2 tokens tensor shape mismatch: expected [1, n] with n ≥ 1, got [1, 0]"},
        {ids(5), mel, 4, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 ref_encoder.mel tensor shape mismatch: expected [1, 1, 80, 4], got 240 values"},
        {ids(5), {}, 0, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 ref_encoder.mel tensor shape mismatch: expected [1, 1, 80, 0], got 0 values"},
        {ids(257), mel, 3, StyleTTS2ErrorKind::noBucketAvailable, "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256)."},
    };
    for (const auto& c : cases)
        expectVoiceError([&] { synthesizer.synthesize(c.ids, c.mel, c.frames, 1, 0.3f, 0.7f); }, c.kind, c.text);
    // The bert stage on its own: a token axis shorter than the ids.
    for (const auto& [count, axis] : {std::pair{10, int64_t{5}}, std::pair{60, int64_t{57}}})
        expectVoiceError([&] { synthesizer.runBert(ids(count), axis); }, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 bert tensor shape mismatch: expected [1, T] with T ≥ " + std::to_string(count) + ", got [1, "
                + std::to_string(axis) + "]");
    // Detached before the assertion so that later predictions don't reach the counter.
    platform::setPredictionObserver(nullptr);
    EXPECT_EQ(synthesisPredictions.load(), 0);

    // The arguments below are valid, so the unloaded store is the only cause left for the error.
    store->unload();
    expectVoiceError([&] { synthesizer.synthesize(ids(5), mel, 3, 1, 0.3f, 0.7f); }, StyleTTS2ErrorKind::notInitialized);
}
