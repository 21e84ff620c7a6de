/*
 * Checks which settings three streaming recogniser configurations accept or refuse, and how they
 * describe themselves. A table pairs the verdict on one configuration with the exact error text
 * expected, or with nullopt where the configuration must be accepted. The verdicts are computed
 * while the table is being built, and expectVerdicts then compares them together. The describe()
 * strings are checked afterwards, outside the table.
 */
#include "../Shared/ConfigurationVerdict.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3StreamingConfig.h"
#include "ZerrantAudio/ASR/Streaming/NemotronStreamingConfig.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zerrant::RecogniserConfigurationsTesting {
namespace {

using ConfigurationTesting::verdictOf;

// The defaults with one field changed.
template <typename Field>
NemotronStreamingConfig nemotronWith(Field NemotronStreamingConfig::*field, Field value)
{
    // Field is deduced from both arguments and the two must agree. That is why callers write
    // int64_t{0}: a plain 0 would deduce int against an int64_t member and not compile. The value
    // is moved because it can be a vector.
    NemotronStreamingConfig config;
    config.*field = std::move(value);
    return config;
}

TEST(RecogniserConfigurations, ValidateRefusesWithTheEnginesErrorAndDescribeNamesTheKeyFields)
{
    // Neither value is caught by a test for less than zero: infinity is larger, and NaN compares
    // false with everything. The rows using them expect a refusal all the same.
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Qwen3 = Qwen3StreamingConfig;
    using Nemotron = NemotronStreamingConfig;
    using Window = SlidingWindowAsrConfig;
    // Several rows sit right at a limit. 6e14 s times 16000 is 9.6e18 samples, past the 9.22e18 a
    // signed 64-bit count holds. A Nemotron cache of 121 passes and 122 fails. For the sliding
    // window, 0.0001 s is 1.6 samples and passes, 0.00005 s is 0.8 and fails, and 1e8 s is 1.6e12
    // samples against 2^40, about 1.1e12. The last row has three unusable durations and expects
    // the infinite one to be named, ahead of the negative left context and the empty chunk.
    const ConfigurationTesting::VerdictCase cases[] = {
        {"Qwen3 defaults", verdictOf(Qwen3::defaultConfig()), std::nullopt},
        {"Qwen3 negative minimum and chunk", verdictOf(Qwen3{-1.0, -2.0, 30.0, std::nullopt}), std::nullopt},
        {"Qwen3 endless chunk", verdictOf(Qwen3{1.0, infinity, 30.0, std::nullopt}),
            R"-(processingFailed("Qwen3StreamingConfig: chunkSeconds of inf s is no sample count at 16 kHz"))-"},
        {"Qwen3 minimum beyond 64 bits", verdictOf(Qwen3{6e14, 2.0, 30.0, std::nullopt}),
            R"-(processingFailed("Qwen3StreamingConfig: minAudioSeconds of 600000000000000.000000 s is no sample count at 16 kHz"))-"},
        {"Qwen3 negative maximum", verdictOf(Qwen3{1.0, 2.0, -0.5, std::nullopt}),
            R"-(processingFailed("Qwen3StreamingConfig: maxAudioSeconds of -0.500000 s is negative"))-"},
        {"Nemotron defaults", verdictOf(Nemotron{}), std::nullopt},
        {"Nemotron no chunk", verdictOf(nemotronWith(&Nemotron::chunkMelFrames, int64_t{0})),
            R"-(processingFailed("Invalid metadata.json value: chunk_mel_frames"))-"},
        {"Nemotron chunk of 2^31 frames", verdictOf(nemotronWith(&Nemotron::chunkMelFrames, int64_t{1} << 31)),
            R"-(processingFailed("Invalid metadata.json value: chunk_mel_frames"))-"},
        {"Nemotron cache beyond the total", verdictOf(nemotronWith(&Nemotron::preEncodeCache, int64_t{122})),
            R"-(processingFailed("Invalid metadata.json value: pre_encode_cache"))-"},
        {"Nemotron cache of the whole total", verdictOf(nemotronWith(&Nemotron::preEncodeCache, int64_t{121})),
            std::nullopt},
        {"Nemotron negative blank beyond 32 bits", verdictOf(nemotronWith(&Nemotron::blankIdx, -(int64_t{1} << 31) - 1)),
            R"-(processingFailed("Invalid metadata.json value: blank_idx"))-"},
        {"Nemotron cache shape of no axes", verdictOf(nemotronWith(&Nemotron::cacheTimeShape, std::vector<int64_t>{})),
            R"-(processingFailed("Invalid metadata.json value: cache_time_shape"))-"},
        {"sliding-window defaults", verdictOf(Window::defaultConfig()), std::nullopt},
        {"sliding-window short windows", verdictOf(Window::shortWindow()), std::nullopt},
        {"sliding-window chunk of one sample", verdictOf(Window::withChunkSeconds(0.0001, 0.85)), std::nullopt},
        {"sliding-window chunk under one sample", verdictOf(Window::withChunkSeconds(0.00005, 0.85)),
            R"-(invalidConfiguration("chunkSeconds must cover at least one sample (got 5e-05s)"))-"},
        {"sliding-window hypothesis of NaN", verdictOf(Window{15.0, nan, 10.0, 2.0, 10.0, 0.85, std::nullopt}),
            R"-(invalidConfiguration("hypothesisChunkSeconds must be a finite number of seconds, not negative (got nan)"))-"},
        {"sliding-window negative left context", verdictOf(Window{15.0, 2.0, -1.0, 2.0, 10.0, 0.85, std::nullopt}),
            R"-(invalidConfiguration("leftContextSeconds must be a finite number of seconds, not negative (got -1.0)"))-"},
        {"sliding-window right context beyond 2^40 samples", verdictOf(Window{15.0, 2.0, 10.0, 1e8, 10.0, 0.85, std::nullopt}),
            R"-(invalidConfiguration("rightContextSeconds is too long (100000000.0s)"))-"},
        {"sliding-window durations in order", verdictOf(Window{0.0, 2.0, -1.0, 2.0, infinity, 0.85, std::nullopt}),
            R"-(invalidConfiguration("minContextForConfirmation must be a finite number of seconds, not negative (got inf)"))-"},
    };
    ConfigurationTesting::expectVerdicts(cases);

    EXPECT_EQ(Qwen3::defaultConfig().describe(),
        "minAudioSeconds=1.0s chunkSeconds=2.0s maxAudioSeconds=30.0s language=none");
    // The language appears as its code, "de", not as the enumerator's name, and 1.25 keeps both
    // decimals while whole seconds still print one.
    EXPECT_EQ((Qwen3{0.5, 1.25, 10.0, Qwen3AsrConfig::Language::german}.describe()),
        "minAudioSeconds=0.5s chunkSeconds=1.25s maxAudioSeconds=10.0s language=de");
    EXPECT_EQ(Nemotron{}.describe(), "1120ms chunks, 112 mel frames");
    Nemotron shortChunks;
    // Both fields are set because describe() prints the two side by side; changing one alone would
    // leave the other at its default in the text.
    shortChunks.chunkMs = 160;
    shortChunks.chunkMelFrames = 16;
    EXPECT_EQ(shortChunks.describe(), "160ms chunks, 16 mel frames");
    EXPECT_EQ(Window::defaultConfig().describe(), "chunk=15.0s left=10.0s right=2.0s");
    // Only the chunk length differs from the defaults in the text: the contexts stay at 10 and 2
    // s, and the second argument, 0.9, is not shown.
    EXPECT_EQ(Window::withChunkSeconds(0.5, 0.9).describe(), "chunk=0.5s left=10.0s right=2.0s");
}

} // namespace
} // namespace zerrant::RecogniserConfigurationsTesting
