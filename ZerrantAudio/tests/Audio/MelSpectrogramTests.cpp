/*
 * Checks log-mel feature extraction against results that can be worked out independently: frame
 * counts, the log of the floor for silence, a DFT written out term by term, Hann windows and
 * filterbank edges. Synthetic tones, impulses and silence go in, and the outputs of computeFlat,
 * computeFlatTransposed and computeBatch are compared with each other or with such a reference.
 * The three paths lay their values out differently, so the index arithmetic in each assertion
 * depends on the path that produced the values. Extractors are local to their tests, so no test
 * relies on another having run.
 */
#include "ZerrantAudio/Audio/AudioMelSpectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

using namespace zerrant;
using Mel = AudioMelSpectrogram;

namespace {

std::vector<float> sine(double hz, size_t count, double rate = 16000, float amplitude = 0.5f)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return samples;
}

// Expects frame-major values, where band m of a frame sits at frame * nMels + m. The comparison is
// strict, so equal bands resolve to the lowest index.
size_t loudestBand(const std::vector<float>& values, int64_t nMels, int64_t frame)
{
    size_t best = 0;
    for (int64_t m = 1; m < nMels; ++m)
        if (values[static_cast<size_t>(frame * nMels + m)] > values[static_cast<size_t>(frame * nMels) + best])
            best = static_cast<size_t>(m);
    return best;
}

} // namespace

TEST(AudioMelSpectrogram, FrameCountsAndPadding)
{
    // The last argument pads the frame count to a multiple of 8. One second gives 16000 / 160 + 1
    // = 101 centred frames, which round up to 104.
    Mel padded(16000, 128, 512, 160, 400, 0.97f, 0x1p-24f, 8);
    const auto second = sine(440, 16000);
    const auto flat = padded.computeFlat(second);
    EXPECT_EQ(flat.frames, 101);
    ASSERT_EQ(flat.values.size(), 128u * 104u);
    // computeFlat is band-major with a stride of the padded 104 frames, not 101. The padding
    // frames hold exactly 0, not the log of the floor.
    for (int64_t m = 0; m < 128; ++m)
        for (int64_t t = 101; t < 104; ++t)
            EXPECT_EQ(flat.values[static_cast<size_t>(m * 104 + t)], 0.0f);

    const auto transposed = padded.computeFlatTransposed(second);
    EXPECT_EQ(transposed.frames, 101);
    EXPECT_EQ(transposed.paddedFrames, 104);
    ASSERT_EQ(transposed.features.size(), 128u * 104u);
    // The same values in the other order (pre-emphasis 0.97 on both paths).
    for (int64_t t : {0, 50, 100})
        for (int64_t m : {0, 17, 127})
            EXPECT_EQ(transposed.features[static_cast<size_t>(t * 128 + m)], flat.values[static_cast<size_t>(m * 104 + t)]);

    Mel plain;
    // Both pre-padded counts fit 1 + (n − 512) / 160 with division truncated toward zero: 500
    // samples give −12 / 160 = 0 and so 1 frame, while 352 give −160 / 160 = −1 and so 0.
    EXPECT_EQ(plain.computeFlatTransposed(std::vector<float>(500), Mel::PaddingMode::prePadded).frames, 1);
    EXPECT_EQ(plain.computeFlatTransposed(std::vector<float>(352), Mel::PaddingMode::prePadded).frames, 0);
    // An explicit frame count wins over the 101 frames that 16000 centred samples would give.
    EXPECT_EQ(plain.computeFlatTransposed(std::vector<float>(16000), Mel::PaddingMode::center, 7).frames, 7);

    // Empty input still yields one padded frame of 128 zeros on both flat paths, although frames
    // is 0. The batch path returns no values at all.
    const auto emptyFlat = plain.computeFlat({});
    EXPECT_EQ(emptyFlat.frames, 0);
    EXPECT_EQ(emptyFlat.values, std::vector<float>(128, 0.0f));
    const auto emptyTransposed = plain.computeFlatTransposed({});
    EXPECT_EQ(emptyTransposed.frames, 0);
    EXPECT_EQ(emptyTransposed.paddedFrames, 1);
    EXPECT_EQ(emptyTransposed.features.size(), 128u);
    EXPECT_EQ(plain.computeBatch({}).frames, 0);
    EXPECT_TRUE(plain.computeBatch({}).values.empty());
    // A padding multiple of 0 is stored as 1, so rounding up to it never divides by zero.
    EXPECT_EQ(Mel(16000, 128, 512, 160, 400, 0, 1e-10f, 0).padTo(), 1);
}

TEST(AudioMelSpectrogram, SilenceGivesTheLogOfTheFloor)
{
    const std::vector<float> silence(4000, 0.0f);
    struct Case {
        float floor;
        Mel::LogFloorMode mode;
        float expected;
    };
    // The expected values are natural logs of the floor: ln(2^-24) = −24 × 0.693147 = −16.6355 and
    // ln(1e-10) = −23.0259. With zero energy, adding the floor and clamping to it both leave the
    // floor itself.
    const Case cases[] = {
        {0x1p-24f, Mel::LogFloorMode::additive, -16.635532f},
        {1e-10f, Mel::LogFloorMode::clamped, -23.02585f},
    };
    for (const auto& c : cases) {
        Mel mel(16000, 64, 512, 160, 400, 0.97f, c.floor, 1, c.mode);
        for (float value : mel.computeFlatTransposed(silence).features)
            ASSERT_NEAR(value, c.expected, 1e-4);
        // Frames past the audio (an expected count beyond it) are silence too.
        const auto beyond = mel.computeFlatTransposed(sine(300, 320), Mel::PaddingMode::prePadded, 6);
        // Frame 5 would begin at sample 5 × 160 = 800, well past the 320 samples given.
        for (int64_t m = 0; m < 64; ++m)
            EXPECT_NEAR(beyond.features[static_cast<size_t>(5 * 64 + m)], c.expected, 1e-4);
    }
}

TEST(AudioMelSpectrogram, PreEmphasisCarriesTheLastSample)
{
    // y[0] = x[0] − 0.97 × lastSample, y[i] = x[i] − 0.97 × x[i − 1]: the same
    // features as an extractor without pre-emphasis given y.
    std::vector<float> impulse(1600, 0.0f);
    impulse[0] = 0.5f;
    Mel mel;
    Mel withoutPreemphasis(16000, 128, 512, 160, 400, 0);
    // The three values cover no history, a history that cancels the first sample (0.5 − 0.97 × 0.5
    // / 0.97 = 0) and one that enlarges it (0.5 + 0.97 = 1.47).
    for (float last : {0.0f, 0.5f / 0.97f, -1.0f}) {
        std::vector<float> emphasised(1600, 0.0f);
        emphasised[0] = 0.5f - 0.97f * last;
        emphasised[1] = -0.97f * 0.5f;
        const auto got = mel.computeFlatTransposed(impulse, Mel::PaddingMode::center, std::nullopt, last);
        const auto expected = withoutPreemphasis.computeFlatTransposed(emphasised);
        ASSERT_EQ(got.features.size(), expected.features.size());
        // A stride of 7 shares no factor with the 128 bands, so the sampled positions move through
        // different bands instead of returning to one.
        for (size_t i = 0; i < got.features.size(); i += 7)
            ASSERT_NEAR(got.features[i], expected.features[i], 1e-3) << last << " at " << i;
        // Index 0 is band 0 of frame 0 in both layouts, so this one value can be compared without
        // converting indices.
        const auto flat = mel.computeFlat(impulse, last);
        EXPECT_NEAR(flat.values[0], expected.features[0], 1e-3) << last;
    }

    // Without pre-emphasis the transposed path copies the samples as they are.
    Mel flat(16000, 128, 512, 160, 400, 0);
    const auto tone = sine(1000, 3200);
    // With a coefficient of 0 the carried sample is multiplied away, so even 123 must leave the
    // features exactly equal.
    const auto a = flat.computeFlatTransposed(tone, Mel::PaddingMode::center, std::nullopt, 123.0f);
    const auto b = flat.computeFlatTransposed(tone);
    EXPECT_EQ(a.features, b.features);
}

TEST(AudioMelSpectrogram, HannWindows)
{
    // The symmetric window divides the cosine's turn by N − 1 and the periodic one by N. Five
    // symmetric points and four periodic points thus share the divisor 4, and the periodic window
    // is the symmetric one without its closing 0.
    const auto symmetric = Mel::makeHannWindow(5, false);
    const auto periodic = Mel::makeHannWindow(4, true);
    const std::vector<float> symmetricExpected{0, 0.5f, 1, 0.5f, 0};
    const std::vector<float> periodicExpected{0, 0.5f, 1, 0.5f};
    ASSERT_EQ(symmetric.size(), 5u);
    ASSERT_EQ(periodic.size(), 4u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(symmetric[i], symmetricExpected[i], 1e-6) << i;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(periodic[i], periodicExpected[i], 1e-6) << i;
    EXPECT_TRUE(Mel::makeHannWindow(0, false).empty());
}

TEST(AudioMelSpectrogram, SlaneyFilterbankShape)
{
    const auto bank = Mel::makeMelFilterbank(512, 128, 16000, 0, 8000);
    ASSERT_EQ(bank.size(), 128u);
    // Recompute the edges to check each row's support and height.
    auto mel = [](double f) { return f < 1000 ? f / (200.0 / 3) : 15 + std::log(f / 1000) / (std::log(6.4) / 27); };
    // Inverse of the lambda above. The scale is linear up to 1000 Hz, which is mel 15 at 200/3 Hz
    // per mel, and logarithmic beyond, where 27 mels span a factor of 6.4.
    auto hz = [](double m) { return m >= 15 ? 1000 * std::exp((m - 15) * (std::log(6.4) / 27)) : m * (200.0 / 3); };
    for (size_t m = 0; m < bank.size(); ++m) {
        ASSERT_EQ(bank[m].size(), 257u);
        // 128 overlapping triangles need 130 edges, hence 129 equal mel steps from 0 to 8000 Hz.
        // Row m starts at edge m and ends at edge m + 2.
        const double left = hz(mel(8000) * static_cast<double>(m) / 129);
        const double right = hz(mel(8000) * static_cast<double>(m + 2) / 129);
        float total = 0;
        for (size_t k = 0; k < 257; ++k) {
            const double f = 16000.0 * static_cast<double>(k) / 512;
            EXPECT_GE(bank[m][k], 0.0f);
            // A triangle of width w and height 2 / w has area 1, so wider rows must be lower. The
            // small factor allows for float rounding.
            EXPECT_LE(bank[m][k], 2 / (right - left) * (1 + 1e-4)) << m << " " << k;
            if (f < left - 0.01 || f > right + 0.01) {
                EXPECT_EQ(bank[m][k], 0.0f) << m << " " << k;
            }
            total += bank[m][k];
        }
        if (m > 8) { // rows wide enough to hold a bin
            EXPECT_GT(total, 0.0f) << m;
        }
    }
}

TEST(AudioMelSpectrogram, PowerSpectrumIsTheUnscaledDFT)
{
    // The FFT length is 400, not a power of two, and gives 400 / 2 + 1 = 201 bins.
    Mel mel(16000, 40, 400, 160, 400, 0, 1e-10f);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> frame(400);
    for (auto& v : frame)
        v = uniform(random);
    const auto power = mel.powerSpectrum(frame);
    ASSERT_EQ(power.size(), 201u);
    for (size_t k = 0; k < 201; k += 13) {
        std::complex<double> sum;
        // Taking k * t modulo 400 keeps the angle within one turn, which preserves the precision
        // of the reference sum.
        for (size_t t = 0; t < 400; ++t)
            sum += static_cast<double>(frame[t]) * std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k * t % 400) / 400);
        EXPECT_NEAR(power[k], std::norm(sum), 1e-3 * (1 + std::norm(sum))) << k;
    }
}

TEST(AudioMelSpectrogram, ATonePeaksInItsBandOnEveryPath)
{
    Mel mel(16000, 64, 512, 160, 400, 0, 1e-10f, 1, Mel::LogFloorMode::clamped, true);
    const auto tone = sine(2000, 8000);
    const auto bank = mel.melFilterbank();
    size_t expectedBand = 0;
    // 2000 × 512 / 16000 is exactly 64, so the tone falls on a bin centre, and the band with the
    // largest weight there must be the loudest.
    const size_t bin = 2000 * 512 / 16000;
    for (size_t m = 0; m < bank.size(); ++m)
        if (bank[m][bin] > bank[expectedBand][bin])
            expectedBand = m;

    const auto transposed = mel.computeFlatTransposed(tone);
    EXPECT_EQ(loudestBand(transposed.features, 64, 20), expectedBand);
    const auto batch = mel.computeBatch(tone);
    // The batch path counts only whole 400-sample windows, without centring: 7600 / 160 + 1 = 48
    // in integer division.
    EXPECT_EQ(batch.frames, (8000 - 400) / 160 + 1);
    float best = -1e30f;
    size_t bestBand = 0;
    // Batch values are indexed by band and then frame, the reverse of the transposed layout.
    for (size_t m = 0; m < 64; ++m)
        if (batch.values[0][m][10] > best) {
            best = batch.values[0][m][10];
            bestBand = m;
        }
    EXPECT_EQ(bestBand, expectedBand);
}
