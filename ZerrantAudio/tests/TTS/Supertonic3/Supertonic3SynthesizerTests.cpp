/*
 * Runs the synthesizer end to end over small fake models whose output can be worked out by hand,
 * then checks sample counts, sample values and errors. The fixture writes a fresh asset folder,
 * loads a store over it and hands back a synthesizer. Text becomes a duration, the duration a
 * noisy latent of 3072-sample frames, the estimator answers once per step, and the vocoder spreads
 * the latent's first channel into samples. Because the estimator's answer is its step number plus
 * one, the samples show how many steps ran. Tests vary the model options, the config or the
 * arguments.
 */
#include "Supertonic3TinyModels.h"

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3ModelStore.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Synthesizer.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace zerrant;
namespace supertonicTiny = zerrant::testsupport::Supertonic3Tiny;

namespace {

// Ids start at 1, so no code point shares the id 0 that encoding uses for padding.
std::vector<int32_t> supertonicIdentity(int n)
{
    std::vector<int32_t> ids(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v)
        ids[static_cast<size_t>(v)] = v + 1;
    return ids;
}

class Supertonic3SynthesizerTest : public testing::Test {
protected:
    // A store over a complete asset folder at 44 100 Hz.
    Supertonic3Synthesizer synthesizer(const supertonicTiny::Options& options = {}, const std::string& config = {})
    {
        // A new numbered folder for each call keeps model variants apart, since one test may build
        // several synthesizers with different options.
        const auto assets = folder.path() / ("set" + std::to_string(++sets)) / "supertonic-3";
        supertonicTiny::writeAssets(assets, 44100, options);
        // Comes after writeAssets, so it replaces the config written there, and before load().
        if (!config.empty())
            platform::writeFileAtomically(assets / "tts.json", config);
        // The store is given the parent folder; the assets sit in its supertonic-3 subfolder.
        auto store = std::make_shared<Supertonic3ModelStore>(assets.parent_path(), platform::ComputeUnits::cpuOnly);
        store->load();
        const auto ids = supertonicIdentity(0x3200);
        return Supertonic3Synthesizer(store, Supertonic3UnicodeProcessor({ids.begin(), ids.end()}));
    }

    // Hands the error back by value so a test can check its fields one by one. Exceptions of other
    // types pass through and fail the test in gtest.
    static Supertonic3Error failure(const Supertonic3Synthesizer& synthesizer, int64_t steps = 1, float speed = 1.0f,
        const Supertonic3VoiceStyle& style = supertonicTiny::voiceStyle())
    {
        try {
            synthesizer.synthesize("Hello", "en", style, steps, speed);
        } catch (const Supertonic3Error& error) {
            return error;
        }
        ADD_FAILURE() << "no Supertonic3Error";
        // Just a value to return. One test expects notInitialized, so it is ADD_FAILURE above that
        // marks a call which did not throw.
        return Supertonic3Error::notInitialized();
    }

    // Must be declared before cache: members are initialised in declaration order and cache reads
    // this path. Destruction runs in reverse, so the variable's scope ends before the folder does.
    platform::testsupport::TemporaryFolder folder;
    platform::testsupport::ScopedEnvironment cache{"XDG_CACHE_HOME", folder.path().string()};
    int sets = 0;
    // "Hello" tagged is 15 code points; the duration model gives 0.05 s each.
    const float hello = 15.0f * 0.05f;
};

} // namespace

// 15 × 0.05 gives 0.75 s, or 33 075 samples. At 3072 samples a frame that is 10.77, rounded up to
// 11 frames or 33 792 samples, of which the last 717 are cut.
TEST_F(Supertonic3SynthesizerTest, DenoisesForTheStepsAndTrimsToTheDuration)
{
    const auto synth = synthesizer();
    // Steps count from 0 and the model returns the step plus one, so a run of 3 ends with
    // current_step 2 and samples of 3.
    for (const int64_t steps : {1, 3}) {
        const auto audio = synth.synthesize("Hello", "en", supertonicTiny::voiceStyle(), steps, 1.0f);
        EXPECT_EQ(audio.duration, hello);
        ASSERT_EQ(audio.samples.size(), static_cast<size_t>(hello * 44100.0f)) << "11 frames of 3072, trimmed";
        for (const float sample : audio.samples)
            ASSERT_EQ(sample, static_cast<float>(steps));
    }
    // No steps: the vocoder hears the starting noise itself.
    const auto noise = synth.synthesize("Hello", "en", supertonicTiny::voiceStyle(), 0, 1.0f);
    ASSERT_EQ(noise.samples.size(), static_cast<size_t>(hello * 44100.0f));
    // The first sample comes from frame 0 and the last from frame 33 074 / 3072 = 10, two separate
    // random draws.
    EXPECT_NE(noise.samples.front(), noise.samples.back());
    for (const float sample : noise.samples)
        ASSERT_LE(std::fabs(sample), 4.3f);
}

TEST_F(Supertonic3SynthesizerTest, ScalesDurationsBySpeed)
{
    const auto synth = synthesizer();
    // Speeds of zero or less act as 0.05, so 0.75 s becomes 15 s instead of a division by zero or
    // a negative length. Speed 2 halves it to 0.375 s.
    const std::pair<float, float> cases[] = {
        {0.0f, hello / 0.05f},
        {-1.0f, hello / 0.05f},
        {2.0f, hello / 2.0f},
        {1.0f, hello},
    };
    for (const auto& [speed, expected] : cases) {
        const auto audio = synth.synthesize("Hello", "en", supertonicTiny::voiceStyle(), 1, speed);
        EXPECT_EQ(audio.duration, expected) << speed;
        EXPECT_EQ(audio.samples.size(), static_cast<size_t>(expected * 44100.0f)) << speed;
    }
    // A scale of 0 leaves the bias as the duration whatever the text. Here 0.06 / 2 is 0.03 s,
    // which comes out as 0.05, so the lower limit applies after the division by speed.
    supertonicTiny::Options short_;
    short_.durationScale = 0.0f;
    short_.durationBias = 0.06f;
    EXPECT_EQ(synthesizer(short_).synthesize("Hello", "en", supertonicTiny::voiceStyle(), 1, 2.0f).duration, 0.05f);

    supertonicTiny::Options second;
    second.durationScale = 0.0f;
    second.durationBias = 1.0f;
    const auto oneSecond = synthesizer(second).synthesize("Hello", "en", supertonicTiny::voiceStyle(), 1, 1.0f);
    EXPECT_EQ(oneSecond.samples.size(), 44100u) << "15 frames give 46 080, trimmed";

    // NaN fails every ordered comparison, so a clamp has to be written with it in mind. The
    // expected result is the shortest duration, not an error.
    supertonicTiny::Options nan;
    nan.durationScale = std::numeric_limits<float>::quiet_NaN();
    const auto floor = synthesizer(nan).synthesize("Hello", "en", supertonicTiny::voiceStyle(), 1, 1.0f);
    EXPECT_EQ(floor.duration, 0.05f);
    EXPECT_EQ(floor.samples.size(), static_cast<size_t>(0.05f * 44100.0f));
}

TEST_F(Supertonic3SynthesizerTest, ReadsOutputsOfAnyLayoutAndType)
{
    // 11 frames of 1000 samples are fewer than the 33 075 the duration asks for, so trimming must
    // stop at the end of the waveform.
    supertonicTiny::Options shortVocoder;
    shortVocoder.samplesPerFrame = 1000;
    EXPECT_EQ(synthesizer(shortVocoder).synthesize("Hello", "en", supertonicTiny::voiceStyle(), 1, 1.0f).samples.size(), 11000u)
        << "a short waveform comes back whole";

    // The transposed variant adds 1000 per channel index and stores its values in another memory
    // order. Samples of exactly 2 show that channel 0 was read by its strides and not by raw
    // position.
    for (const auto estimator : {supertonicTiny::Estimator::float16, supertonicTiny::Estimator::transposed}) {
        supertonicTiny::Options options;
        options.estimator = estimator;
        const auto audio = synthesizer(options).synthesize("Hello", "en", supertonicTiny::voiceStyle(), 2, 1.0f);
        ASSERT_EQ(audio.samples.size(), static_cast<size_t>(hello * 44100.0f));
        for (const float sample : audio.samples)
            ASSERT_EQ(sample, 2.0f);
    }

    // Frame t holds 2 + t here, so sample 4000, in frame 1, must be 3. Reading the waveform in
    // storage order would step the value at each sample instead.
    supertonicTiny::Options transposedWav;
    transposedWav.transposedWav = true;
    const auto audio = synthesizer(transposedWav).synthesize("Hello", "en", supertonicTiny::voiceStyle(), 2, 1.0f);
    ASSERT_EQ(audio.samples.size(), static_cast<size_t>(hello * 44100.0f));
    for (size_t i = 0; i < audio.samples.size(); i += 1000)
        ASSERT_EQ(audio.samples[i], 2.0f + static_cast<float>(i / 3072)) << i;
}

TEST_F(Supertonic3SynthesizerTest, FailsWithTheStageAndWhatWentWrong)
{
    struct Case {
        const char* output;
        const char* stage;
    };
    // In run order: each row breaks one stage while those before it still succeed, so the error
    // must name the stage that failed.
    const Case missing[] = {
        {"duration", "duration_predictor"},
        {"text_emb", "text_encoder"},
        {"denoised_latent", "vector_estimator"},
        {"wav", "vocoder"},
    };
    for (const auto& c : missing) {
        supertonicTiny::Options options;
        options.missingOutput = c.output;
        const auto error = failure(synthesizer(options));
        EXPECT_EQ(error.kind(), Supertonic3ErrorKind::inferenceFailed) << c.output;
        EXPECT_EQ(error.subject(), c.stage);
        EXPECT_EQ(error.underlying(), std::string("missing '") + c.output + "' output");
    }

    // This estimator drops one of 144 channels and returns 143 × 11 = 1573 values where 1584 are
    // needed. The error reports the count.
    supertonicTiny::Options wrongSize;
    wrongSize.estimator = supertonicTiny::Estimator::wrongSize;
    const auto size = failure(synthesizer(wrongSize));
    EXPECT_EQ(size.kind(), Supertonic3ErrorKind::invalidTensorShape);
    EXPECT_EQ(size.subject(), "vector_estimator");
    EXPECT_EQ(size.expected(), "[1, 144, 11]");
    EXPECT_EQ(size.got(), "count=" + std::to_string(143 * 11));

    const auto synth = synthesizer();
    // 12544 is 49 × 256, one row short of the 12800 values that the unchanged shape field still
    // promises.
    auto shortStyle = supertonicTiny::voiceStyle();
    shortStyle.ttlValues.resize(12544);
    const auto style = failure(synth, 1, 1.0f, shortStyle);
    EXPECT_EQ(style.kind(), Supertonic3ErrorKind::invalidTensorShape);
    EXPECT_EQ(style.subject(), "tensor");
    EXPECT_EQ(style.expected(), "[1, 50, 256]");
    EXPECT_TRUE(style.got().starts_with("len=12544 (")) << style.got();

    // Each value within its bounds, their product 11.5 GB per second of speech.
    const auto huge = failure(synthesizer({}, R"({"ae":{"sample_rate":44100,"base_chunk_size":1},"ttl":{"chunk_compress_factor":1,"latent_dim":65536}})"));
    EXPECT_EQ(huge.kind(), Supertonic3ErrorKind::invalidTensorShape);
    EXPECT_EQ(huge.subject(), "noisy_latent");
    // Compares just the batch and channel sizes, leaving the frame count out of the test.
    EXPECT_TRUE(huge.got().starts_with("[1, 65536, ")) << huge.got();

    // With 1e6 the duration is 15 million seconds: finite, yet refused, so a check for infinity
    // alone would not pass.
    for (const float bad : {std::numeric_limits<float>::infinity(), 1e6f}) {
        supertonicTiny::Options options;
        options.durationScale = bad;
        const auto refused = failure(synthesizer(options));
        EXPECT_EQ(refused.kind(), Supertonic3ErrorKind::inferenceFailed) << bad;
        EXPECT_EQ(refused.subject(), "duration_predictor") << bad;
    }

    // Arguments are checked before any model runs, so even an unloaded store answers so.
    synth.store()->unload();
    const std::tuple<int64_t, float, const char*> arguments[] = {
        {-1, 1.0f, "vector_estimator"},
        {1, std::numeric_limits<float>::quiet_NaN(), "synthesize"},
        {1, std::numeric_limits<float>::infinity(), "synthesize"},
    };
    for (const auto& [steps, speed, stage] : arguments) {
        const auto error = failure(synth, steps, speed);
        EXPECT_EQ(error.kind(), Supertonic3ErrorKind::inferenceFailed) << stage;
        EXPECT_EQ(error.subject(), stage);
    }
    // Valid arguments get past the checks and meet the unloaded store. This stays last because the
    // style check above needs synth with its models loaded.
    EXPECT_EQ(failure(synth).kind(), Supertonic3ErrorKind::notInitialized);
}
