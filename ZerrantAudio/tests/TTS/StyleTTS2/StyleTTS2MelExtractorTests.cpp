/*
 * Checks the mel spectrogram in stages: frame counts, then padding, window and filterbank
 * separately, and finally complete values. The last test recomputes selected values with a plain
 * Fourier sum, reusing the extractor's padding, window and filterbank, so it isolates the
 * transform, the log scaling and the memory layout.
 */
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2MelExtractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace zerrant;

namespace {

// Two sines of different pitch and level, which give low and higher bands something to measure and
// are the same on every run.
std::vector<float> melTestSignal(size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = 0.5f * std::sin(0.05f * static_cast<float>(i)) + 0.2f * std::sin(0.731f * static_cast<float>(i) + 1.0f);
    return samples;
}

} // namespace

// The frame count is samples / 300 + 1 in whole numbers: 299 gives 1, 300 gives 2 and 24000 gives
// 81. An empty signal still yields one frame.
TEST(StyleTTS2Mel, FrameCountsAndTheEmptySignal)
{
    const auto extractor = StyleTTS2MelExtractor::standard();
    const struct {
        size_t samples;
        int64_t frames;
    } cases[] = {{0, 1}, {1, 1}, {299, 1}, {300, 2}, {24000, 81}};
    for (const auto& c : cases) {
        const auto mel = extractor.extract(melTestSignal(c.samples));
        EXPECT_EQ(mel.frames, c.frames) << c.samples;
        EXPECT_EQ(mel.values.size(), static_cast<size_t>(80 * c.frames)) << c.samples;
    }
    // Silence has zero energy, so only the floor remains: (ln(1e-5) + 4) / 4 = -1.878231.
    const auto silent = extractor.extract({});
    for (const float value : silent.values)
        EXPECT_NEAR(value, -1.878231f, 1e-5f);
}

TEST(StyleTTS2Mel, ReflectionWindowAndFilterbank)
{
    std::vector<float> ten(10);
    for (size_t i = 0; i < 10; ++i)
        ten[i] = static_cast<float>(i);
    // The padding is far longer than the signal, so reflected positions are clamped to its ends.
    // On the left, index 1023 mirrors sample 1 and index 1015 sample 9, and everything earlier
    // stays at 9. The edge sample itself is not repeated.
    const auto padded = StyleTTS2MelExtractor::reflectPad(ten, 1024);
    ASSERT_EQ(padded.size(), 2058u);
    for (size_t i = 0; i < 1024; ++i)
        EXPECT_EQ(padded[i], static_cast<float>(std::min<int64_t>(9, 1024 - static_cast<int64_t>(i)))) << i;
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(padded[1024 + i], ten[i]);
    for (size_t k = 0; k < 1024; ++k)
        EXPECT_EQ(padded[1034 + k], static_cast<float>(std::max<int64_t>(0, 8 - static_cast<int64_t>(k)))) << k;
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad({}, 3), std::vector<float>(6, 0.0f));
    EXPECT_EQ(StyleTTS2MelExtractor::reflectPad(ten, 0), ten);

    // The 1200 window values are centred, starting at (2048 - 1200) / 2 = 424 and peaking 600
    // later at 1024.
    const auto window = StyleTTS2MelExtractor::makeWindow(1200, 2048);
    ASSERT_EQ(window.size(), 2048u);
    EXPECT_EQ(window[423], 0.0f);
    EXPECT_EQ(window[424], 0.0f);
    EXPECT_FLOAT_EQ(window[1024], 1.0f);
    EXPECT_EQ(window[1624], 0.0f);
    EXPECT_NEAR(window[724], 0.5f, 1e-5f); // a quarter into the periodic window

    // One row of 2048 / 2 + 1 = 1025 bins per band, each bin 16000 / 2048 = 7.8125 Hz wide.
    const auto bank = StyleTTS2MelExtractor::makeMelFilterbank(80, 2048, 16000, 0, 8000);
    ASSERT_EQ(bank.size(), 80u * 1025u);
    const float band0[] = {0.0f, 0.353f, 0.706f, 0.942f, 0.600f, 0.258f, 0.0f};
    for (size_t k = 0; k < 7; ++k)
        EXPECT_NEAR(bank[k], band0[k], 2e-3f) << k;
    for (size_t k = 7; k < 1025; ++k)
        EXPECT_EQ(bank[k], 0.0f) << k;
    // Band 79 ends at 8000 Hz, the last bin; every band peaks at 1 or below.
    EXPECT_GT(bank[79 * 1025 + 1020], 0.0f);
    for (const float weight : bank)
        EXPECT_LE(weight, 1.0f);
}

TEST(StyleTTS2Mel, ValuesMatchADirectTransformBandMajor)
{
    const auto extractor = StyleTTS2MelExtractor::standard();
    const auto samples = melTestSignal(24000);
    const auto mel = extractor.extract(samples);
    ASSERT_EQ(mel.frames, 81);
    const auto padded = StyleTTS2MelExtractor::reflectPad(samples, 1024);
    const auto& window = extractor.window();
    const auto& bank = extractor.melFilterbankFlat();
    // The direct sum is slow, so four frames and four bands stand for the rest. Frame 80 ends at
    // 80 * 300 + 2048 = 26048, exactly the end of the padded signal.
    for (const int64_t t : {int64_t{0}, int64_t{1}, int64_t{40}, int64_t{80}}) {
        std::vector<double> power(1025);
        for (size_t k = 0; k < 1025; ++k) {
            std::complex<double> sum = 0;
            for (size_t n = 0; n < 2048; ++n)
                sum += static_cast<double>(padded[t * 300 + n] * window[n]) * std::polar(1.0, -2.0 * M_PI * k * n / 2048.0);
            // std::norm is the squared magnitude, so the bands sum power, not amplitude.
            power[k] = std::norm(sum);
        }
        for (const int64_t j : {int64_t{0}, int64_t{1}, int64_t{17}, int64_t{79}}) {
            double energy = 0;
            for (size_t k = 0; k < 1025; ++k)
                energy += bank[j * 1025 + k] * power[k];
            const double expected = (std::log(1e-5 + energy) + 4.0) / 4.0;
            // Values are stored band by band, with the frame index running fastest.
            EXPECT_NEAR(mel.values[j * mel.frames + t], expected, 1e-3) << "band " << j << " frame " << t;
        }
    }
}
