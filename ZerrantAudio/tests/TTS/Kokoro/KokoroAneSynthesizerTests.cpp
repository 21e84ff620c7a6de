/*
 * Runs the Kokoro synthesizer on tiny scripted models and checks sample counts, signal levels,
 * frame limits, failures and seeding. The fixture writes a model set into a temporary cache, loads
 * a store from it and passes that store to synthesize along with token ids. Scripted durations set
 * how many frames a token gets, and a frame becomes 600 samples, so the expected audio can be
 * worked out by hand. Frame rounding and array conversions are tested directly, without models.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneSynthesizer.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"
#include "ZerrantAudio/Testing/KokoroTinyModels.h"

#include "Platform/ML/Float16.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zerrant;
namespace fs = std::filesystem;
namespace kokoroTiny = zerrant::testsupport::KokoroTinyModels;
using platform::testsupport::thrownError;

namespace {

// A store loaded from a tiny English set, and the styles of one pack row.
class KokoroAneSynthesizerTest : public testing::Test {
protected:
    platform::testsupport::TemporaryFolder cache;

    // Returns a store that is ready to run. A second call in the same test replaces the model
    // files on disk.
    std::unique_ptr<KokoroAneModelStore> storeWith(const kokoroTiny::Options& options)
    {
        // Clears the previous set so that files written under other options cannot mix with the
        // new ones. On the first call there is nothing to remove, which remove_all accepts.
        fs::remove_all(cache.path() / "kokoro-82m-coreml");
        kokoroTiny::writeEnglishSet(cache.path() / "kokoro-82m-coreml" / "ANE", options);
        auto store = std::make_unique<KokoroAneModelStore>(cache.path(), KokoroAneComputeUnits::cpuOnly(), KokoroAneVariant::english);
        store->loadIfNeeded();
        return store;
    }
    static std::vector<float> prosody(int row) { return std::vector<float>(128, kokoroTiny::prosodyOfRow(row)); }
    static std::vector<float> timbre(int row) { return std::vector<float>(128, kokoroTiny::timbreOfRow(row)); }
    // Fixes the style row at 3, which is why the level checks pass 3 to levelOf. The default seed
    // of 7 makes repeated runs comparable.
    static KokoroAneSynthesisResult run(const std::vector<int32_t>& ids, const KokoroAneModelStore& store, float speed = 1,
        std::optional<uint64_t> seed = 7)
    {
        return KokoroAneSynthesizer::synthesize(ids, prosody(3), timbre(3), speed, store, seed);
    }
};

// Durations scripted per token id; everything else takes 1 frame.
kokoroTiny::Options scriptedDurations(std::initializer_list<std::pair<int, float>> perId)
{
    kokoroTiny::Options options;
    // The table must cover the whole vocabulary before ids are used as indexes into it, so the ids
    // passed in have to be below vocabularySize.
    options.durations.assign(kokoroTiny::vocabularySize, 1.0f);
    for (const auto& [id, frames] : perId)
        options.durations[id] = frames;
    return options;
}

} // namespace

TEST(KokoroAneSynthesizerFrames, WholeFramesFromDurations)
{
    struct Case {
        const char* name;
        std::vector<float> durations;
        std::vector<int32_t> frames;
    };
    // Rounding comes first, then the minimum of one: 0.4 rounds to 0 and is raised to 1, 2.5
    // becomes 3, and -3 is raised to 1. The last case totals 2000, which is still allowed.
    const Case cases[] = {
        {"rounding halves away from zero, at least one frame", {0.4f, 0.5f, 2.5f, -3.0f}, {1, 1, 3, 1}},
        {"no durations", {}, {}},
        {"exactly the cap", {1000.0f, 999.6f}, {1000, 1000}},
    };
    for (const auto& c : cases) {
        const auto [frames, total] = KokoroAneSynthesizer::wholeFrames(c.durations);
        EXPECT_EQ(frames, c.frames) << c.name;
        int64_t sum = 0;
        for (const auto f : c.frames)
            sum += f;
        EXPECT_EQ(total, sum) << c.name;
    }
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    // Values that cannot become frame counts are too long, never wrapped.
    const std::vector<float> refused[] = {{1000.0f, 1000.5f}, {nan}, {1.0f, infinity}, {3e9f}, {1e30f}, {-infinity}};
    // The first list shows that rounded values are summed: 1000.5 becomes 1001, giving 2001. A
    // finite -3 counts as one frame, but negative infinity is refused just like NaN.
    for (const auto& values : refused) {
        const auto error = thrownError<KokoroAneError>([&] { KokoroAneSynthesizer::wholeFrames(values); });
        ASSERT_TRUE(error) << values.size();
        EXPECT_EQ(error->kind(), KokoroAneErrorKind::acousticFramesExceedCap);
        EXPECT_EQ(error->cap(), 2000);
        // NaN and the infinities have no true total, so the check asks for no more than a value
        // above the cap.
        EXPECT_GT(error->have(), 2000);
    }
    // A countable total is reported whole, whichever duration crossed the cap.
    const struct {
        std::vector<float> durations;
        int64_t have;
    } totals[] = {{{3000.0f, 5.0f}, 3005}, {{5.0f, 3000.0f, 0.2f}, 3006}, {{1999.0f, 1.0f, 1.0f}, 2001}};
    // Counting goes on after the cap is crossed: 5 + 3000 + 1 = 3006 includes the trailing 0.2,
    // raised to one frame.
    for (const auto& c : totals) {
        const auto error = thrownError<KokoroAneError>([&] { KokoroAneSynthesizer::wholeFrames(c.durations); });
        ASSERT_TRUE(error) << c.have;
        EXPECT_EQ(error->have(), c.have);
    }
}

TEST_F(KokoroAneSynthesizerTest, SamplesShowFramesLevelsAndSpeed)
{
    // Id 0 keeps the default 1 frame, id 10 rounds 2.5 up to 3 and id 11 is raised from 0.4 to 1.
    // That makes 6 frames, 3600 samples and 0.15 seconds.
    const auto store = storeWith(scriptedDurations({{10, 2.5f}, {11, 0.4f}}));
    const std::vector<int32_t> ids{0, 10, 11, 0};
    const auto result = run(ids, *store);
    EXPECT_EQ(result.encoderTokens, 4);
    EXPECT_EQ(result.acousticFrames, 1 + 3 + 1 + 1);
    EXPECT_EQ(result.sampleRate, 24000);
    ASSERT_EQ(result.samples.size(), size_t(6 * 600));
    EXPECT_DOUBLE_EQ(result.durationSeconds(), 3600.0 / 24000.0);
    const std::vector<int32_t> idOfFrame{0, 10, 10, 10, 11, 0};
    // Looks at the first and last sample of a frame, offsets 0 and 599, so a block that is shifted
    // or has the wrong length is noticed.
    for (size_t frame = 0; frame < idOfFrame.size(); ++frame)
        for (const size_t at : {frame * 600, frame * 600 + 599})
            EXPECT_NEAR(result.samples[at], kokoroTiny::levelOf(idOfFrame[frame], 3), 0.01f * kokoroTiny::levelOf(idOfFrame[frame], 3))
                << frame;
    for (const auto stage : {result.timings.albert, result.timings.postAlbert, result.timings.alignment, result.timings.prosody,
             result.timings.noise, result.timings.vocoder, result.timings.tail})
        EXPECT_GT(stage, 0.0);

    // Twice the speed halves each duration: 1.25 → 1, 0.2 → 1.
    EXPECT_EQ(run(ids, *store, 2.0f).acousticFrames, 4);
    // Durations are divided by the speed before rounding: 2.5 / 0.5 = 5 frames, whereas rounding
    // first would give 3 / 0.5 = 6. The 0.4 becomes 0.8 and rounds to 1, for a total of 10.
    EXPECT_EQ(run(ids, *store, 0.5f).acousticFrames, 2 + 5 + 1 + 2);
}

TEST_F(KokoroAneSynthesizerTest, FrameCapIsCheckedBeforeAlignment)
{
    auto options = scriptedDurations({{0, 1.0f}, {10, 1998.0f}, {11, 1999.0f}});
    // With alignment set to fail, the kind of error tells whether the cap check ran first. 1 +
    // 1999 + 1 = 2001 frames stop at the cap, while 1 + 1998 + 1 = 2000 go on to alignment.
    options.alignmentFails = true;
    const auto failing = storeWith(options);
    const auto capped = thrownError<KokoroAneError>([&] { run({0, 11, 0}, *failing); });
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->kind(), KokoroAneErrorKind::acousticFramesExceedCap);
    EXPECT_EQ(capped->have(), 2001);
    EXPECT_STREQ(capped->what(), "KokoroAne PostAlbert produced T_a=2001 frames > MAX_FRAMES=2000. Chunk the input.");
    // Within the cap the alignment runs (and fails as scripted).
    const auto aligned = thrownError<KokoroAneError>([&] { run({0, 10, 0}, *failing); });
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->kind(), KokoroAneErrorKind::predictionFailed);
    EXPECT_EQ(aligned->stage(), "alignment");

    const auto store = storeWith(scriptedDurations({{0, 1.0f}, {10, 1998.0f}}));
    const auto full = run({0, 10, 0}, *store);
    EXPECT_EQ(full.acousticFrames, 2000);
    EXPECT_EQ(full.samples.size(), size_t(2000 * 600));
}

TEST_F(KokoroAneSynthesizerTest, NonFiniteDurationEndsAtTheCap)
{
    // Here NaN comes out of the models instead of being handed to wholeFrames, so the whole path
    // has to carry it to the cap error.
    const auto store = storeWith(scriptedDurations({{10, std::numeric_limits<float>::quiet_NaN()}}));
    const auto error = thrownError<KokoroAneError>([&] { run({0, 10, 0}, *store); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), KokoroAneErrorKind::acousticFramesExceedCap);
}

TEST_F(KokoroAneSynthesizerTest, StageFaults)
{
    kokoroTiny::Options noXPre;
    noXPre.vocoderWithoutXPre = true;
    // The store is a temporary that lives until the end of the full expression, so it stays valid
    // for the whole run.
    const auto error = thrownError<KokoroAneError>([&] { run({0, 10, 0}, *storeWith(noXPre)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), KokoroAneErrorKind::unexpectedOutputShape);
    EXPECT_EQ(error->stage(), "vocoder");
    EXPECT_EQ(error->expected(), "MLMultiArray for 'x_pre'");
    EXPECT_EQ(error->got(), "nil");
    EXPECT_STREQ(error->what(), "KokoroAne stage 'vocoder' returned unexpected shape (expected MLMultiArray for 'x_pre', got nil).");

    for (const auto stage : {KokoroAneStage::albert, KokoroAneStage::noise, KokoroAneStage::tail}) {
        kokoroTiny::Options options;
        options.failingStage = stage;
        const auto failed = thrownError<KokoroAneError>([&] { run({0, 10, 0}, *storeWith(options)); });
        ASSERT_TRUE(failed) << rawValue(stage);
        EXPECT_EQ(failed->kind(), KokoroAneErrorKind::predictionFailed);
        EXPECT_EQ(failed->stage(), rawValue(stage));
        // The message is checked in two parts, the prefix with the stage name and the scripted
        // text of the underlying error; what stands between them is left open.
        EXPECT_TRUE(std::string(failed->what()).starts_with("KokoroAne stage '" + std::string(rawValue(stage)) + "' failed: "))
            << failed->what();
        EXPECT_NE(std::string(failed->what()).find("scripted failure"), std::string::npos) << failed->what();
    }

    // loadIfNeeded is not called on this store. The files of the last storeWith are still in the
    // cache, so the error comes from the skipped load and names the albert model.
    KokoroAneModelStore empty(cache.path(), KokoroAneComputeUnits::cpuOnly(), KokoroAneVariant::english);
    const auto missing = thrownError<KokoroAneError>([&] { run({0, 10, 0}, empty); });
    ASSERT_TRUE(missing);
    EXPECT_STREQ(missing->what(), "KokoroAne model 'KokoroAlbert.mlmodelc' not loaded. Call initialize() first.");
    // Style vectors need 128 values. As the store is unloaded, getting invalid_argument instead of
    // the not-loaded error shows that sizes are checked before a model is requested.
    const std::vector<float> short127(127, 1.0f);
    EXPECT_THROW(KokoroAneSynthesizer::synthesize(std::vector<int32_t>{0, 0}, short127, timbre(0), 1, empty), std::invalid_argument);
}

TEST_F(KokoroAneSynthesizerTest, SeedsFixTheNoiseDraws)
{
    const auto store = storeWith({});
    const std::vector<int32_t> ids{0, 12, 13, 0};
    const auto first = run(ids, *store, 1, 42).samples;
    EXPECT_EQ(run(ids, *store, 1, 42).samples, first);
    EXPECT_NE(run(ids, *store, 1, 43).samples, first);
    // std::nullopt has to be spelled out, since leaving the argument off would run with seed 7.
    EXPECT_NE(run(ids, *store, 1, std::nullopt).samples, first);
}

TEST(KokoroAneSynthesizerArrays, BuildersAndConversions)
{
    using platform::MultiArray;
    using platform::MultiArrayDataType;
    // 65504 is the largest finite half float, and 1e-3 has no exact half form. Half precision
    // keeps 11 significant bits, a relative error below 0.0005 here, which fits the 1e-3
    // tolerance.
    const std::vector<float> values{1.5f, -2.0f, 0.25f, 65504.0f, 3.0f, 1e-3f};
    const auto half = KokoroAneSynthesizer::makeFloat16Array({2, 3}, values);
    EXPECT_EQ(half.dataType(), MultiArrayDataType::float16);
    const auto back = KokoroAneSynthesizer::floatValues(half);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(back[i], values[i], std::abs(values[i]) * 1e-3f) << i;
    EXPECT_THROW(KokoroAneSynthesizer::makeFloat32Array({2, 2}, values), std::invalid_argument);

    // A transposed view is read through its strides.
    const auto dense = KokoroAneSynthesizer::makeFloat32Array({2, 3}, values);
    // Element (r, c) of the view sits at r + 3c in the dense buffer: (0, 1) reads index 3, which
    // is 65504, and (1, 0) reads index 1, which is -2.
    const auto transposed = dense.view(0, {3, 2}, std::vector<int64_t>{1, 3});
    const std::vector<float> columns{1.5f, 65504.0f, -2.0f, 3.0f, 0.25f, 1e-3f};
    EXPECT_EQ(KokoroAneSynthesizer::floatValues(transposed), columns);
    // Position 1 tells the two orders apart: 65504 in the order of the view, -2 in memory. The
    // target shape may differ from the source as long as the element count matches.
    const auto asHalf = KokoroAneSynthesizer::toFloat16(transposed, {6});
    EXPECT_EQ(asHalf.shape(), (std::vector<int64_t>{6}));
    EXPECT_EQ(asHalf.value(1), 65504.0);
    const auto ints = KokoroAneSynthesizer::makeInt32Array({3}, std::vector<int32_t>{4, -5, 6});
    EXPECT_EQ(KokoroAneSynthesizer::toFloat32(ints, {1, 3}).toVector<float>(), (std::vector<float>{4, -5, 6}));
}
