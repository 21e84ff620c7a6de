/*
 * Measures the high-pass, low-pass and high-shelf filters on pure tones and tiny buffers, then
 * checks that the full chain equals the same filters applied by hand. The filters work in place,
 * so tests take their levels or copies before the call. Tone levels are compared in decibels with
 * a tolerance, while pass-through and chain order are mostly compared exactly. The last test feeds
 * unusable settings, which must leave the samples as they were.
 */
#include "ZerrantAudio/TTS/Common/AudioPostProcessor.h"

#include "Platform/Audio/Testing/AudioSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zerrant;
using platform::testsupport::tone;
using platform::testsupport::toneAmplitude;

namespace {

constexpr float rate = 48000.0f;

std::vector<float> toneSamples(double frequency, double seconds = 0.5)
{
    return tone(frequency, seconds, rate, 0.5f).takeChannels().front();
}

// Both arguments are amplitudes, hence the factor 20: halving one gives about -6 dB.
double decibels(double after, double before)
{
    return 20.0 * std::log10(after / before);
}

// The steady part, past the filters' start-up.
std::span<const float> settled(const std::vector<float>& samples)
{
    // Drops the first quarter: of the 24000 samples in a 0.5 s tone, 6000 are skipped. The span
    // points into the vector, which must outlive it.
    return std::span<const float>(samples).subspan(samples.size() / 4);
}

} // namespace

TEST(AudioPostProcessor, HighPassKeepsSpeechAndCutsRumble)
{
    auto speech = toneSamples(1000);
    auto rumble = toneSamples(20);
    const double speechBefore = toneAmplitude(settled(speech), rate, 1000);
    const double rumbleBefore = toneAmplitude(settled(rumble), rate, 20);
    AudioPostProcessor::highPass(speech, rate, 80);
    AudioPostProcessor::highPass(rumble, rate, 80);
    EXPECT_NEAR(decibels(toneAmplitude(settled(speech), rate, 1000), speechBefore), 0.0, 0.1);
    // 20 Hz is two octaves below the 80 Hz cutoff, where even a first-order slope takes off about
    // 12 dB, so the -10 dB bound leaves some room.
    EXPECT_LT(decibels(toneAmplitude(settled(rumble), rate, 20), rumbleBefore), -10.0);
}

TEST(AudioPostProcessor, ShelfLowersTheTrebleOnly)
{
    auto treble = toneSamples(12000);
    auto low = toneSamples(200);
    const double trebleBefore = toneAmplitude(settled(treble), rate, 12000);
    const double lowBefore = toneAmplitude(settled(low), rate, 200);
    AudioPostProcessor::highShelf(treble, rate, 6000, -6);
    AudioPostProcessor::highShelf(low, rate, 6000, -6);
    EXPECT_NEAR(decibels(toneAmplitude(settled(treble), rate, 12000), trebleBefore), -6.0, 1.0);
    EXPECT_NEAR(decibels(toneAmplitude(settled(low), rate, 200), lowBefore), 0.0, 0.2);

    // A gain of 0 dB may still run the filter arithmetic, so the samples are compared within
    // rounding and not exactly.
    auto unchanged = toneSamples(3000, 0.05);
    const auto original = unchanged;
    AudioPostProcessor::highShelf(unchanged, rate, 6000, 0);
    for (size_t i = 0; i < original.size(); ++i)
        ASSERT_NEAR(unchanged[i], original[i], 1e-5f) << i;
}

TEST(AudioPostProcessor, FirstSampleRulesAndShortBuffers)
{
    std::vector<float> one{0.7f};
    AudioPostProcessor::highPass(one, rate, 80);
    AudioPostProcessor::lowPass(one, rate, 80);
    EXPECT_EQ(one, std::vector<float>{0.7f});

    std::vector<float> two{0.5f, 0.25f};
    AudioPostProcessor::highShelf(two, rate, 6000, -6);
    EXPECT_EQ(two, (std::vector<float>{0.5f, 0.25f})) << "the shelf needs three samples";
    // Two samples are too few for the shelf but enough for the high-pass, which passes the first
    // one as it is and filters from the second on.
    AudioPostProcessor::highPass(two, rate, 80);
    EXPECT_EQ(two[0], 0.5f);
    EXPECT_NE(two[1], 0.25f);

    // The first sample passes through without leaving a decaying tail: a constant input gives
    // exactly 0 from index 1.
    std::vector<float> constant(100, 0.3f);
    AudioPostProcessor::highPass(constant, rate, 80);
    EXPECT_EQ(constant[0], 0.3f);
    for (size_t i = 1; i < constant.size(); ++i)
        ASSERT_EQ(constant[i], 0.0f) << i;

    // The low-pass starts from the first sample and not from silence, so a constant level shows no
    // fade-in.
    std::vector<float> level(100, 0.3f);
    AudioPostProcessor::lowPass(level, rate, 1000);
    for (float sample : level)
        ASSERT_NEAR(sample, 0.3f, 1e-6f);

    // The shelf's first output is b0 times the first sample: with a boost
    // b0 exceeds 1, so the first sample grows.
    std::vector<float> impulse{1.0f, 0.0f, 0.0f, 0.0f};
    AudioPostProcessor::highShelf(impulse, rate, 6000, 6);
    EXPECT_GT(impulse[0], 1.0f);
    // Half the input must give half the output, which fails if the first sample is treated as
    // anything but a multiple of b0.
    std::vector<float> scaled{0.5f, 0.0f, 0.0f, 0.0f};
    AudioPostProcessor::highShelf(scaled, rate, 6000, 6);
    EXPECT_FLOAT_EQ(scaled[0], impulse[0] * 0.5f);
}

TEST(AudioPostProcessor, ChainOrderAndSkippedShelf)
{
    // 9000 Hz lies above the shelf's 6000 Hz and close to the low-pass's 10000 Hz, so leaving out
    // either stage would show in the result.
    const auto input = toneSamples(9000, 0.1);
    auto expected = input;
    AudioPostProcessor::highPass(expected, rate, 80);
    AudioPostProcessor::highShelf(expected, rate, 6000, -4);
    AudioPostProcessor::lowPass(expected, rate, 10000);
    auto chained = input;
    AudioPostProcessor::process(chained, rate, -4, true);
    EXPECT_EQ(chained, expected);

    // The chain runs the shelf for a cut only: both 0 and a boost of 3 dB end up equal to the
    // high-pass alone.
    for (float gain : {0.0f, 3.0f}) {
        auto highPassOnly = input;
        AudioPostProcessor::highPass(highPassOnly, rate, 80);
        auto skipped = input;
        AudioPostProcessor::process(skipped, rate, gain, false);
        EXPECT_EQ(skipped, highPassOnly) << "gain " << gain;
    }
    auto withoutLowPass = input;
    AudioPostProcessor::highPass(withoutLowPass, rate, 80);
    AudioPostProcessor::highShelf(withoutLowPass, rate, 6000, -4);
    auto unflagged = input;
    AudioPostProcessor::process(unflagged, rate, -4, false);
    EXPECT_EQ(unflagged, withoutLowPass);
}

TEST(AudioPostProcessor, UnusableSettingsLeaveTheSamples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto input = toneSamples(1000, 0.01);
    // Each bad value is used first as the sample rate and then as the cutoff. One NaN let into a
    // recursive filter would spread to later samples, so the input must come back bit for bit.
    for (float bad : {0.0f, -48000.0f, nan, inf}) {
        auto samples = input;
        AudioPostProcessor::highPass(samples, bad, 80);
        AudioPostProcessor::lowPass(samples, bad, 80);
        AudioPostProcessor::highShelf(samples, bad, 6000, -6);
        AudioPostProcessor::highPass(samples, rate, bad);
        AudioPostProcessor::lowPass(samples, rate, bad);
        AudioPostProcessor::highShelf(samples, rate, bad, -6);
        AudioPostProcessor::process(samples, bad, -6, true);
        EXPECT_EQ(samples, input) << bad;
    }
    for (float gain : {nan, -inf}) {
        auto samples = input;
        AudioPostProcessor::highShelf(samples, rate, 6000, gain);
        EXPECT_EQ(samples, input) << gain;
    }
}
