/*
 * Pins down how an offline diarizer configuration is validated, how its errors read, how window
 * and step lengths become sample counts, and how the speaker-count helpers copy a configuration.
 * Most checks are tables whose rows start from a default configuration or error, apply one change
 * and compare the exact result. The expected texts contain default values such as Fb=0.8 and 16000
 * Hz, so changing a default or a message means changing rows here too.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace zerrant;

namespace {

using Config = OfflineDiarizerConfig;

// what() of validate()'s error, or "" when it passes.
std::string validationText(const Config& config)
{
    // Only the diarizer's own error type is turned into text. Any other exception leaves the
    // helper, and the test then fails with that exception instead of a text mismatch.
    try {
        config.validate();
        return {};
    } catch (const OfflineDiarizationError& error) {
        return error.what();
    }
}

// Every ordered comparison with NaN is false, so a check written as "reject if x <= 0" would let
// NaN pass. The NaN rows below force each such check to be phrased so that NaN is refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(OfflineDiarizerConfig, ValidateChecksEachSettingWithItsText)
{
    struct Case {
        const char* name;
        std::function<void(Config&)> change;
        std::string text; // "" = passes
    };
    // Each prefix belongs to one error kind, as ErrorKindsAndTexts pins, so comparing the whole
    // text also checks which kind was raised.
    const std::string conf = "Invalid configuration: ";
    const std::string batch = "Invalid batch size: ";
    // Rows sit on both sides of a limit: sqrt(2) passes and 1.5 fails, 32 passes and 33 fails. The
    // 64-bit rows work on window times rate: 1e16 s * 16000 = 1.6e20 samples is above the int64
    // maximum of about 9.22e18, while 5e14 * 16000 = 8e18 still fits. An offset of 0.6 lies within
    // [0, 1] but is refused because it exceeds the default onset of 0.5.
    const Case cases[] = {
        {"default", [](Config&) {}, ""},
        {"threshold sqrt2", [](Config& c) { c.clustering.threshold = std::sqrt(2.0); }, ""},
        {"threshold 0", [](Config& c) { c.clustering.threshold = 0; },
            conf + "clustering.threshold must be within (0, sqrt(2)], got 0.0"},
        {"threshold 1.5", [](Config& c) { c.clustering.threshold = 1.5; },
            conf + "clustering.threshold must be within (0, sqrt(2)], got 1.5"},
        {"threshold NaN", [](Config& c) { c.clustering.threshold = kNaN; },
            conf + "clustering.threshold must be within (0, sqrt(2)], got nan"},
        {"Fa 0", [](Config& c) { c.clustering.warmStartFa = 0; },
            conf + "clustering warm-start Fa/Fb must be positive (Fa=0.0, Fb=0.8)"},
        {"Fb NaN", [](Config& c) { c.clustering.warmStartFb = kNaN; },
            conf + "clustering warm-start Fa/Fb must be positive (Fa=0.07, Fb=nan)"},
        {"window 0", [](Config& c) { c.segmentation.windowDurationSeconds = 0; },
            conf + "segmentation.windowDurationSeconds must be positive, got 0.0"},
        {"rate 0", [](Config& c) { c.segmentation.sampleRate = 0; }, conf + "sampleRate must be positive"},
        {"step 1", [](Config& c) { c.segmentation.stepRatio = 1; }, ""},
        {"step 0", [](Config& c) { c.segmentation.stepRatio = 0; },
            conf + "segmentation.stepRatio must be within (0, 1], got 0.0"},
        {"step 1.01", [](Config& c) { c.segmentation.stepRatio = 1.01; },
            conf + "segmentation.stepRatio must be within (0, 1], got 1.01"},
        {"window beyond 64 bits", [](Config& c) { c.segmentation.windowDurationSeconds = 1e16; },
            conf + "segmentation window of 1e+16 s at 16000 Hz has more samples than 64 bits can count"},
        {"window just inside 64 bits", [](Config& c) { c.segmentation.windowDurationSeconds = 5e14; }, ""},
        {"batch 0", [](Config& c) { c.embedding.batchSize = 0; }, batch + "embeddingBatchSize must be > 0"},
        {"batch 33", [](Config& c) { c.embedding.batchSize = 33; },
            batch + "embeddingBatchSize must be <= 32 to fit PLDA batch limits"},
        {"batch 32", [](Config& c) { c.embedding.batchSize = 32; }, ""},
        {"iterations 0", [](Config& c) { c.vbx.maxIterations = 0; }, conf + "maxVBxIterations must be > 0, got 0"},
        {"tolerance 0", [](Config& c) { c.vbx.convergenceTolerance = 0; }, conf + "convergenceTolerance must be positive"},
        {"tolerance NaN", [](Config& c) { c.vbx.convergenceTolerance = kNaN; }, conf + "convergenceTolerance must be positive"},
        {"min segment -1", [](Config& c) { c.embedding.minSegmentDurationSeconds = -1; },
            conf + "embedding.minSegmentDuration must be >= 0"},
        {"min gap NaN", [](Config& c) { c.postProcessing.minGapDurationSeconds = kNaN; }, conf + "minGapDuration must be >= 0"},
        {"min on -0.1", [](Config& c) { c.segmentation.minDurationOn = -0.1; }, conf + "segmentation.minDurationOn must be >= 0"},
        {"min off NaN", [](Config& c) { c.segmentation.minDurationOff = kNaN; },
            conf + "segmentation.minDurationOff must be >= 0"},
        {"onset 1.5", [](Config& c) { c.segmentation.speechOnsetThreshold = 1.5F; },
            conf + "speechOnsetThreshold must be within [0, 1], got 1.5"},
        {"onset NaN", [](Config& c) { c.segmentation.speechOnsetThreshold = kNaNf; },
            conf + "speechOnsetThreshold must be within [0, 1], got nan"},
        {"offset = onset", [](Config& c) { c.segmentation.speechOffsetThreshold = c.segmentation.speechOnsetThreshold = 0.7F; }, ""},
        {"offset 0.6 > onset 0.5", [](Config& c) { c.segmentation.speechOffsetThreshold = 0.6F; },
            conf + "speechOffsetThreshold must be within [0, speechOnsetThreshold], got 0.6"},
        {"offset NaN", [](Config& c) { c.segmentation.speechOffsetThreshold = kNaNf; },
            conf + "speechOffsetThreshold must be within [0, speechOnsetThreshold], got nan"},
        // The first failing check wins.
        {"threshold before batch", [](Config& c) { c.clustering.threshold = 0; c.embedding.batchSize = 0; },
            conf + "clustering.threshold must be within (0, sqrt(2)], got 0.0"},
        {"batch before iterations", [](Config& c) { c.embedding.batchSize = 40; c.vbx.maxIterations = 0; },
            batch + "embeddingBatchSize must be <= 32 to fit PLDA batch limits"},
        // Unchecked settings.
        {"constraints and path", [](Config& c) { c.clustering.minSpeakers = -4; c.exportSettings.embeddingsPath = ""; }, ""},
    };
    for (const auto& test : cases) {
        // A new default per row keeps one row's change from leaking into the next, which matters
        // because only the first failing check is reported.
        Config config;
        test.change(config);
        // All rows share this one source line, so the name is what tells a reader which row
        // failed.
        EXPECT_EQ(validationText(config), test.text) << test.name;
    }
}

TEST(OfflineDiarizerConfig, ErrorKindsAndTexts)
{
    // The text table below never looks at kind(), so the mapping from factory to kind gets its own
    // check.
    EXPECT_EQ(OfflineDiarizationError::invalidBatchSize("x").kind(), OfflineDiarizationErrorKind::invalidBatchSize);
    // The factories return error objects without throwing them, which is why they can be stored in
    // a table.
    const std::pair<OfflineDiarizationError, std::string> cases[] = {
        {OfflineDiarizationError::modelNotLoaded("m"), "Model not loaded: m"},
        {OfflineDiarizationError::invalidConfiguration("m"), "Invalid configuration: m"},
        {OfflineDiarizationError::invalidBatchSize("m"), "Invalid batch size: m"},
        {OfflineDiarizationError::processingFailed("m"), "Processing failed: m"},
        {OfflineDiarizationError::exportFailed("m"), "Failed to export data: m"},
        {OfflineDiarizationError::noSpeechDetected(), "No speech detected in audio"},
    };
    // what() is a C string, but the other side is a std::string, so the comparison is by content
    // and not by pointer.
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.what(), text);
    // description() is a second format beside what(): the case name with the message in quotes,
    // with no sentence prefix.
    EXPECT_EQ(OfflineDiarizationError::processingFailed("m").description(), "processingFailed(\"m\")");
}

TEST(OfflineDiarizerConfig, DerivedSampleCounts)
{
    struct Case {
        double window;
        int64_t rate;
        double step;
        int64_t chunk;
        int64_t stepSize;
    };
    // The chunk is window * rate cut to an integer, and the step is a share of that chunk with a
    // minimum of 1. For 0.99999 s at 10 Hz, 9.9999 becomes 9 and 9 * 0.5 = 4.5 becomes 4. A ratio
    // of 1e-9 gives 0.00016 samples, raised to 1. The huge window saturates at INT64_MAX, which
    // rounds to 2^63 as a double, hence the 0.2 * 2^63 step.
    const Case cases[] = {
        {10.0, 16000, 0.2, 160000, 32000},
        {0.99999, 10, 0.5, 9, 4}, // truncation toward zero
        {10.0, 16000, 1e-9, 160000, 1}, // a step below one sample is one
        {10.0, 16000, 1.0, 160000, 160000},
        {kNaN, 16000, 0.2, 0, 1}, // unchecked values stay defined
        {1e300, 16000, 0.2, INT64_MAX, static_cast<int64_t>(0.2 * 0x1p63)},
    };
    for (const auto& c : cases) {
        // validate() is deliberately not called here: the NaN and 1e300 windows have to reach the
        // conversions themselves, where an unguarded cast from double to int64_t would be
        // undefined behaviour.
        Config config;
        config.segmentation.windowDurationSeconds = c.window;
        config.segmentation.sampleRate = c.rate;
        config.segmentation.stepRatio = c.step;
        EXPECT_EQ(config.chunkSize(), c.chunk) << c.window;
        EXPECT_EQ(config.stepSize(), c.stepSize) << c.window;
    }
}

TEST(OfflineDiarizerConfig, SpeakerCountCopies)
{
    const Config bounded = Config::defaultConfig().withSpeakerBounds(2, 5);
    // An exact count and a range exclude each other, so setting one has to clear the other. This
    // goes from range to count, and the second half of the test goes back.
    const Config counted = bounded.withSpeakerCount(3);
    EXPECT_EQ(counted.clustering.numSpeakers, 3);
    // These are optionals, so the check asks whether a value is present, not whether it is zero.
    EXPECT_FALSE(counted.clustering.minSpeakers);
    EXPECT_FALSE(counted.clustering.maxSpeakers);
    EXPECT_EQ(bounded.clustering.minSpeakers, 2); // the original is untouched

    // An empty upper bound leaves the range open at the top and still clears the exact count.
    const Config rebounded = counted.withSpeakerBounds(2, std::nullopt);
    EXPECT_EQ(rebounded.clustering.minSpeakers, 2);
    EXPECT_FALSE(rebounded.clustering.maxSpeakers);
    EXPECT_FALSE(rebounded.clustering.numSpeakers);
    // Everything else is carried over.
    Config expected = counted;
    // The clustering section is meant to differ, so it is taken over first; the equality then
    // compares the remaining sections with those of the source configuration.
    expected.clustering = rebounded.clustering;
    EXPECT_EQ(rebounded, expected);
}
