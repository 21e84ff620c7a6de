/*
 * Compares the mel front end with a slow reference written out in double precision. The reference
 * builds its own filterbank, frames and windows the audio, takes a direct DFT, and applies the
 * log, floor and scaling; the tests set both results side by side on seeded noise. Others check
 * properties that can be worked out by hand: frame counts, the value of silence, the largest
 * spread and the band a pure tone lights.
 */
#include "ZerrantAudio/ASR/Qwen3/WhisperMelSpectrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace zerrant {
namespace {

// The frequencies from 0 to 8000 Hz of a 400-point DFT, 400 / 2 + 1 of them, 40 Hz apart.
constexpr int whisperBins = 201;

// HTK mel bands of 400-point frames at 16 kHz, in double precision.
std::vector<double> referenceFilterbank()
{
    const auto mel = [](double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); };
    const auto hertz = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
    // 128 triangles need 130 edges, evenly spaced in mel: band m rises from edge m to its peak at
    // edge m + 1 and falls to zero at edge m + 2.
    std::vector<double> edges(130);
    for (int i = 0; i < 130; ++i)
        edges[i] = hertz(mel(0) + i * (mel(8000) - mel(0)) / 129.0);
    std::vector<double> bank(128 * whisperBins);
    for (int m = 0; m < 128; ++m)
        for (int k = 0; k < whisperBins; ++k) {
            const double f = 16000.0 * k / 400.0;
            // The smaller of the rising and falling slopes is the triangle; outside the band one
            // of them is negative, and max makes it 0.
            const double weight = std::max(0.0, std::min((f - edges[m]) / (edges[m + 1] - edges[m]), (edges[m + 2] - f) / (edges[m + 2] - edges[m + 1])));
            // A triangle of height 2 / width has area 1, so wide high bands don't outweigh narrow
            // low ones. Rows are bands and columns frequencies, the flat order in which the tests
            // compare it.
            bank[m * whisperBins + k] = weight * 2.0 / (edges[m + 2] - edges[m]);
        }
    return bank;
}

// The whole front end with a direct double-precision DFT: frame t reads
// samples t·160 … t·160 + 399, zeros past the end.
std::vector<std::vector<float>> referenceLogMel(const std::vector<float>& audio)
{
    const auto bank = referenceFilterbank();
    // Whole hops of 160 samples count, so a remainder adds no frame: 16159 samples give 100.
    const size_t frames = audio.size() / 160;
    std::vector<std::vector<double>> rows(128, std::vector<double>(frames));
    for (size_t t = 0; t < frames; ++t) {
        std::vector<double> windowed(400, 0.0);
        // Dividing by 400, not 399, gives the periodic Hann window, whose value at n = 200 is
        // exactly 1.
        for (size_t n = 0; n < 400 && t * 160 + n < audio.size(); ++n)
            windowed[n] = audio[t * 160 + n] * 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * double(n) / 400.0));
        std::vector<double> power(whisperBins);
        for (int k = 0; k < whisperBins; ++k) {
            double re = 0, im = 0;
            for (int n = 0; n < 400; ++n) {
                re += windowed[n] * std::cos(-2.0 * std::numbers::pi * k * n / 400.0);
                im += windowed[n] * std::sin(-2.0 * std::numbers::pi * k * n / 400.0);
            }
            power[k] = re * re + im * im;
        }
        for (int m = 0; m < 128; ++m) {
            double energy = 0;
            for (int k = 0; k < whisperBins; ++k)
                energy += bank[m * whisperBins + k] * power[k];
            // The 1e-10 keeps log10 away from zero energy and makes -10 the lowest value.
            rows[m][t] = std::log10(std::max(energy, 1e-10));
        }
    }
    // The maximum is taken over the whole clip, so clamping and scaling must wait until all frames
    // are done.
    double maximum = -1e300;
    for (const auto& row : rows)
        for (const double v : row)
            maximum = std::max(maximum, v);
    std::vector<std::vector<float>> result(128, std::vector<float>(frames));
    for (int m = 0; m < 128; ++m)
        for (size_t t = 0; t < frames; ++t)
            result[m][t] = float((std::max(rows[m][t], maximum - 8.0) + 4.0) / 4.0);
    return result;
}

std::vector<float> noise(size_t count, unsigned seed)
{
    // A fixed seed repeats the samples on each run, so a failure can be reproduced.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(count);
    for (auto& sample : samples)
        sample = uniform(generator);
    return samples;
}

TEST(WhisperMelSpectrogram, FrameCountsFollowTheSamples)
{
    WhisperMelSpectrogram mel;
    // One sample short of a hop gives no rows at all, not 128 empty ones.
    EXPECT_TRUE(mel.compute(noise(159, 1)).empty());
    const std::pair<size_t, size_t> cases[] = {{160, 1}, {319, 1}, {16000, 100}, {16159, 100}, {16160, 101}};
    for (const auto& [samples, frames] : cases) {
        const auto rows = mel.compute(noise(samples, 2));
        ASSERT_EQ(rows.size(), 128U) << samples;
        for (const auto& row : rows)
            ASSERT_EQ(row.size(), frames) << samples;
    }
}

TEST(WhisperMelSpectrogram, MatchesADoublePrecisionDftWithZerosPastTheEnd)
{
    // 160 samples: one frame of 160 samples and 240 zeros; 16159: the last
    // frames read past the end. The matrix product must match a direct DFT.
    WhisperMelSpectrogram mel;
    for (const size_t samples : {size_t(160), size_t(16159)}) {
        const auto audio = noise(samples, 3);
        const auto rows = mel.compute(audio);
        const auto expected = referenceLogMel(audio);
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t m = 0; m < rows.size(); ++m)
            for (size_t t = 0; t < rows[m].size(); ++t)
                ASSERT_NEAR(rows[m][t], expected[m][t], 2e-3) << samples << " samples, bin " << m << ", frame " << t;
    }
}

TEST(WhisperMelSpectrogram, FilterbankIsTheAreaNormalisedHtkBank)
{
    const WhisperMelSpectrogram mel;
    const auto expected = referenceFilterbank();
    ASSERT_EQ(mel.melFilterbank().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(mel.melFilterbank()[i], expected[i], 1e-6) << "bin " << i / whisperBins << ", frequency " << i % whisperBins;
    EXPECT_FLOAT_EQ(mel.hannWindow()[0], 0.0f);
    EXPECT_FLOAT_EQ(mel.hannWindow()[200], 1.0f);
}

TEST(WhisperMelSpectrogram, SilenceIsTheFloorAndTheSpreadIsAtMostTwo)
{
    WhisperMelSpectrogram mel;
    // Zero energy gives log10(1e-10) = -10, the maximum as well, so the clamp changes nothing:
    // (-10 + 4) / 4 = -1.5.
    for (const auto& row : mel.compute(std::vector<float>(1600, 0.0f)))
        for (const float v : row)
            ASSERT_NEAR(v, -1.5f, 1e-6);

    // Quiet noise with one loud burst: the quiet frames hit the floor 8 below the maximum.
    auto audio = noise(8000, 4);
    for (auto& sample : audio)
        sample *= 1e-4f;
    // Alternating signs make a loud 8 kHz burst of 400 samples, which sets the maximum for the
    // clip.
    for (size_t i = 4000; i < 4400; ++i)
        audio[i] = (i % 2 ? 0.9f : -0.9f);
    const auto rows = mel.compute(audio);
    float low = 1e9f, high = -1e9f;
    for (const auto& row : rows)
        for (const float v : row) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    EXPECT_LE(high - low, 2.0f + 1e-5f);
    // The clamp of 8 divided by 4 is 2; this also demands that the limit is reached, not just
    // kept.
    EXPECT_NEAR(high - low, 2.0f, 1e-5f);
}

TEST(WhisperMelSpectrogram, AToneLightsTheBandAroundItsFrequency)
{
    // 1 kHz: the band whose centre (an HTK edge) lies nearest 1000 Hz wins.
    std::vector<float> tone(16000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 16000.0));
    WhisperMelSpectrogram mel;
    const auto rows = mel.compute(tone);
    const auto melOf = [](double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); };
    const double position = (melOf(1000) - melOf(0)) / (melOf(8000) - melOf(0)) * 129.0; // edge index of 1 kHz
    // 1 kHz lies at about 45.4 on the edge scale, so edge 45 is nearest. Band m peaks at edge m +
    // 1, which makes it band 44.
    const int expectedBin = int(std::lround(position)) - 1;
    int best = 0;
    for (int m = 1; m < 128; ++m)
        if (rows[size_t(m)][50] > rows[size_t(best)][50])
            best = m;
    EXPECT_EQ(best, expectedBin);
}

} // namespace
} // namespace zerrant
