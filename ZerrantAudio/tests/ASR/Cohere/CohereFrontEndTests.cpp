/*
 * Checks the front end that turns 16 kHz samples into normalised log-mel frames, and the language
 * and length constants that go with it. Expected spectra and filters are computed here with slow,
 * direct formulas in double precision, so they share little with the extractor under test. The
 * spectrum reference borrows only the extractor's filter rows, and a separate test compares the
 * filterbank with its formulas. The remaining tests cover frame counts, padding to a fixed length
 * and refused settings.
 */
#include "ZerrantAudio/ASR/Cohere/CohereAsrConfig.h"
#include "ZerrantAudio/ASR/Cohere/CohereMelSpectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zerrant {
namespace {

// The guard is added to each energy before the logarithm, so an empty band gives log(2^-24), about
// −16.6, and not minus infinity.
CohereMelSpectrogram::Config cohereConfig(int64_t winLength = 400, float preemph = 0.97f)
{
    CohereMelSpectrogram::Config config;
    config.winLength = winLength;
    config.preemph = preemph;
    config.logZeroGuard = 0x1p-24f;
    config.cmvnEpsilon = 1e-5f;
    return config;
}

// The second term is a repeatable, noise-like signal that spreads energy beyond the tone's own
// bands. Sample i does not depend on the count, so a shorter signal is the beginning of a longer
// one.
std::vector<float> cohereTone(size_t count, double hz = 440, double amplitude = 0.5)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 16000)
            + 0.1 * std::sin(0.37 * static_cast<double>(i * i % 977)));
    return samples;
}

// Slaney's scale and filters in double precision, written out anew.
double cohereSlaneyMel(double hz) { return hz < 1000 ? hz * 3 / 200 : 15 + std::log(hz / 1000) * 27 / std::log(6.4); }
// The inverse of cohereSlaneyMel. Both branches meet at 15 mel and 1000 Hz.
double cohereSlaneyHz(double mel) { return mel < 15 ? mel * 200 / 3 : 1000 * std::exp((mel - 15) * std::log(6.4) / 27); }

// With a hop of 160 samples there are samples / 160 + 1 frames, of which samples / 160, rounded
// down, are valid. So 159 samples give one frame and none valid, and 160 give two with one valid.
// Frames past the valid count must be exactly 0 in every band.
TEST(CohereMelSpectrogram, FrameCountsValidFramesAndNormalisationFollowTheSampleCount)
{
    struct Case {
        size_t samples;
        int64_t frames;
        int64_t validFrames;
    };
    const Case cases[] = {{560000, 3501, 3500}, {159, 1, 0}, {160, 2, 1}, {320, 3, 2}, {1, 1, 0}, {0, 1, 0}};
    const CohereMelSpectrogram mel(cohereConfig());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const auto output = mel.compute(cohereTone(c.samples));
        ASSERT_EQ(output.mel.size(), 128u);
        EXPECT_EQ(static_cast<int64_t>(output.mel[0].size()), c.frames);
        EXPECT_EQ(output.validFrames, c.validFrames);
        EXPECT_EQ(mel.validFrameCount(static_cast<int64_t>(c.samples)), c.validFrames);
        for (const auto& row : output.mel)
            for (int64_t t = c.validFrames; t < c.frames; ++t)
                ASSERT_EQ(row[static_cast<size_t>(t)], 0.0f) << "frame " << t;
        // The sample deviation divides by the count less one, so it needs two valid frames. With
        // exactly two, each row becomes about −0.707 and 0.707, whose squares add up to 1.
        if (c.validFrames >= 2) {
            // Each row's valid frames have mean 0 and sample deviation 1.
            for (size_t m : {0u, 60u, 127u}) {
                double sum = 0;
                double squares = 0;
                for (int64_t t = 0; t < c.validFrames; ++t) {
                    sum += output.mel[m][static_cast<size_t>(t)];
                    squares += output.mel[m][static_cast<size_t>(t)] * output.mel[m][static_cast<size_t>(t)];
                }
                EXPECT_NEAR(sum / static_cast<double>(c.validFrames), 0.0, 1e-4);
                EXPECT_NEAR(squares / static_cast<double>(c.validFrames - 1), 1.0, 1e-3);
            }
        } else if (c.validFrames == 1) {
            // Not normalised: a log energy far above the guard.
            EXPECT_GT(output.mel[60][0], std::log(0x1p-24f) + 5);
        }
    }
    EXPECT_EQ(mel.validFrameCount(-5), 0);
}

// The log-mel energies of the first frame of `samples` (at most 319, so the
// frame is neither normalised nor zeroed), in double precision: pre-emphasis,
// 256 zeros in front, the window centred in 512 samples, |DFT|², the
// extractor's own filter rows.
std::vector<double> cohereReferenceFirstFrame(const CohereMelSpectrogram& mel, const std::vector<float>& samples, float preemph)
{
    const auto& config = mel.config();
    std::vector<double> signal(samples.begin(), samples.end());
    // Reads from the untouched input, so each result uses the original previous sample. The first
    // sample stays as it is, and the size check keeps size() − 1 from wrapping around on empty
    // input.
    if (preemph != 0 && samples.size() >= 2)
        for (size_t i = samples.size() - 1; i >= 1; --i)
            signal[i] = samples[i] - static_cast<double>(preemph) * samples[i - 1];
    const size_t n = 512;
    std::vector<double> frame(n, 0.0);
    const size_t offset = (n - static_cast<size_t>(config.winLength)) / 2;
    for (size_t i = 0; i < n; ++i) {
        // Place 256 of the frame holds sample 0. A window of 400 covers places 56 to 455, so this
        // frame sees only samples 0 to 199.
        const long long at = static_cast<long long>(i) - 256;
        if (at < 0 || at >= static_cast<long long>(signal.size()) || i < offset || i >= offset + static_cast<size_t>(config.winLength))
            continue;
        // A symmetric Hann window: dividing by the length less one makes both its first and its
        // last value 0.
        const double w = 0.5 * (1 - std::cos(2 * std::numbers::pi * static_cast<double>(i - offset) / static_cast<double>(config.winLength - 1)));
        frame[i] = signal[static_cast<size_t>(at)] * w;
    }
    std::vector<double> energies;
    for (const auto& row : mel.melFilter()) {
        double energy = 0;
        for (size_t k = 0; k <= n / 2; ++k) {
            std::complex<double> x = 0;
            // Bins without weight add nothing, and skipping them avoids a 512-term sum for each.
            if (row[k] == 0)
                continue;
            for (size_t j = 0; j < n; ++j)
                x += frame[j] * std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k * j) / static_cast<double>(n));
            // std::norm is the squared magnitude, so this is power, with no scaling by the
            // transform length.
            energy += row[k] * std::norm(x);
        }
        energies.push_back(std::log(static_cast<double>(config.logZeroGuard) + energy));
    }
    return energies;
}

TEST(CohereMelSpectrogram, SpectraAreTheUnscaledDftOfTheWindowedPreEmphasisedFrame)
{
    struct Case {
        int64_t winLength;
        float preemph;
        // Between 160 and 319, so that exactly one frame is valid and its raw log energies can be
        // compared.
        size_t samples;
    };
    // With preemph 0 the samples reach the FFT unchanged.
    const Case cases[] = {{400, 0.97f, 300}, {400, 0.0f, 300}, {512, 0.97f, 300}, {400, 0.97f, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.winLength << " " << c.preemph << " " << c.samples);
        const CohereMelSpectrogram mel(cohereConfig(c.winLength, c.preemph));
        const auto samples = cohereTone(c.samples);
        const auto output = mel.compute(samples);
        const auto expected = cohereReferenceFirstFrame(mel, samples, c.preemph);
        // Every ninth band, from 0 to 126. The tolerance is relative for log energies larger than
        // 1 in size and absolute below that.
        for (size_t m = 0; m < 128; m += 9)
            EXPECT_NEAR(output.mel[m][0], expected[m], 2e-3 * std::max(1.0, std::abs(expected[m]))) << "band " << m;
    }
}

// The transform length is the next power of two that holds the window. The spare places are split
// between both ends.
TEST(CohereMelSpectrogram, WindowIsCentredInThePowerOfTwoFrame)
{
    struct Case {
        int64_t winLength;
        int64_t nFFT;
        // For 257 in 512 there are 255 spare places, 127 in front and 128 behind, so 127 is what
        // both sides are sure to have.
        size_t zerosEachSide;
    };
    for (const Case& c : {Case{400, 512, 56}, Case{512, 512, 0}, Case{257, 512, 127}, Case{256, 256, 0}}) {
        SCOPED_TRACE(c.winLength);
        const CohereMelSpectrogram mel(cohereConfig(c.winLength));
        EXPECT_EQ(mel.nFFT(), c.nFFT);
        const auto& window = mel.paddedWindow();
        ASSERT_EQ(static_cast<int64_t>(window.size()), c.nFFT);
        for (size_t i = 0; i < c.zerosEachSide; ++i) {
            EXPECT_EQ(window[i], 0.0f);
            EXPECT_EQ(window[window.size() - 1 - i], 0.0f);
        }
        // Symmetric: both ends of the window itself are 0, its middle 1.
        EXPECT_EQ(window[c.zerosEachSide], 0.0f);
        // An even window has its peak between two samples: for 400 it is at 199.5, so the value at
        // 199 is slightly under 1.
        EXPECT_NEAR(window[c.zerosEachSide + static_cast<size_t>(c.winLength - 1) / 2], 1.0f, 1e-4);
        EXPECT_EQ(mel.melFilter().size(), 128u);
        EXPECT_EQ(static_cast<int64_t>(mel.melFilter()[0].size()), c.nFFT / 2 + 1);
    }
}

// 128 overlapping triangles need 130 edges, evenly spaced in mel, hence the division by 129. Each
// band's centre is the next band's left edge.
TEST(CohereMelSpectrogram, FilterbankFollowsTheSlaneyFormulas)
{
    const auto bank = CohereMelSpectrogram::makeMelFilterbank(16000, 512, 128, 0, 8000);
    ASSERT_EQ(bank.size(), 128u);
    const double low = cohereSlaneyMel(0);
    const double high = cohereSlaneyMel(8000);
    for (size_t m = 0; m < 128; ++m) {
        const double left = cohereSlaneyHz(low + static_cast<double>(m) * (high - low) / 129);
        const double centre = cohereSlaneyHz(low + static_cast<double>(m + 1) * (high - low) / 129);
        const double right = cohereSlaneyHz(low + static_cast<double>(m + 2) * (high - low) / 129);
        for (size_t k = 0; k < 257; ++k) {
            const double f = 16000.0 * static_cast<double>(k) / 512;
            double weight = 0;
            // The triangle rises to 1 at the centre and falls to 0 at the right edge. The factor 2
            // / (right − left) gives it an area of 1, so wide high bands do not outweigh narrow
            // low ones.
            if (f >= left && f <= right)
                weight = (f <= centre ? (f - left) / (centre - left) : (right - f) / (right - centre)) * 2 / (right - left);
            ASSERT_NEAR(bank[m][k], weight, 1e-4 * std::max(1.0, weight * (right - left))) << "band " << m << " bin " << k;
        }
    }
}

// Rows are cut or filled with zeros to 3500 frames, and the returned length stays the valid count,
// never the padded size.
TEST(CohereMelSpectrogram, PadOrTruncateKeepsTheFirstRowsLength)
{
    struct Case {
        size_t frames;
        int64_t validFrames;
        int64_t expectedLength;
    };
    for (const Case& c : {Case{3501, 3500, 3500}, Case{1000, 999, 999}, Case{3500, 3500, 3500}}) {
        SCOPED_TRACE(c.frames);
        std::vector<std::vector<float>> mel(3, std::vector<float>(c.frames));
        // Values start at 1, so a kept frame cannot be mistaken for padding.
        for (auto& row : mel)
            for (size_t t = 0; t < row.size(); ++t)
                row[t] = static_cast<float>(t + 1);
        const auto [fixed, length] = CohereMelSpectrogram::padOrTruncate(mel, c.validFrames, 3500);
        EXPECT_EQ(length, c.expectedLength);
        for (const auto& row : fixed) {
            ASSERT_EQ(row.size(), 3500u);
            for (size_t t = 0; t < 3500; ++t)
                ASSERT_EQ(row[t], t < c.frames ? static_cast<float>(t + 1) : 0.0f);
        }
    }
    // Without rows there are no frames, so the length is 0 whatever valid count is passed.
    EXPECT_EQ(CohereMelSpectrogram::padOrTruncate({}, 40, 3500).second, 0);
}

TEST(CohereMelSpectrogram, RefusesHopsWindowsAndSizesItCannotUse)
{
    auto config = cohereConfig();
    config.hopLength = 0;
    // The braces matter: with parentheses this statement would declare a new variable named
    // config.
    EXPECT_THROW(CohereMelSpectrogram{config}, std::invalid_argument);
    // A window of one sample would make the Hann formula divide by 0. The config is built afresh
    // so that the zero hop does not cause the error.
    config = cohereConfig(1);
    EXPECT_THROW(CohereMelSpectrogram{config}, std::invalid_argument);
    // One sample past 2^30 raises the transform length to 2^31, the number in the message. This
    // failure is a runtime_error, which an invalid_argument is not, so the catch also checks the
    // kind.
    config = cohereConfig((int64_t{1} << 30) + 1);
    try {
        CohereMelSpectrogram mel(config);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "vDSP.FFT setup failed for n=2147483648");
    }
}

TEST(CohereAsrConfig, LanguagesReadOnlyTheirOwnCodesAndNameThePrompt)
{
    using CohereAsrConfig::Language;
    EXPECT_EQ(allCases<Language>.size(), 14u);
    EXPECT_EQ(fromRawValue<Language>("de"), Language::german);
    // Codes match exactly: upper case, region suffixes, names and empty text give no language,
    // with no fallback.
    for (const char* raw : {"DE", "en-US", "", "german"})
        EXPECT_EQ(fromRawValue<Language>(raw), std::nullopt) << raw;
    EXPECT_EQ(englishName(Language::vietnamese), "Vietnamese");
    EXPECT_EQ(tokenId(Language::korean), 110);
    EXPECT_EQ(promptSequence(Language::german), (std::array<int64_t, 10>{13764, 7, 4, 16, 76, 76, 5, 9, 11, 13}));
    // The sample limit must stay in step with the limit in seconds and the sample rate if either
    // changes.
    EXPECT_EQ(CohereAsrConfig::maxSamples, static_cast<int64_t>(CohereAsrConfig::maxAudioSeconds) * CohereAsrConfig::sampleRate);
    EXPECT_EQ(CohereAsrConfig::chunkHopSeconds, 30.0f);
}

} // namespace
} // namespace zerrant
