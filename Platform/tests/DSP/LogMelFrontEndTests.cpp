/*
 * Checks the path from samples to log mel features: padding, framing, windowing, transform, mel
 * filterbank, logarithm and the optional steps around them. A configuration is filled in, a front
 * end is built from it, frameCount says how many frames a signal gives, and compute returns them
 * by band or by frame. Expected values come from stored constants, from direct double-precision
 * sums, or from a second front end with the step under test switched off and its work done by hand
 * on the input. The signals are made at 16 000 samples a second.
 */
#include "Platform/DSP/LogMelFrontEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace platform;
using Config = LogMelConfig;

namespace {

// Sets what differs between the banks and leaves the other settings at their defaults. The upper
// edge is always 8000 Hz, half the sampling rate of the test signals.
Config melConfig(int64_t fftSize, int64_t windowLength, int64_t bands, double minHz, Config::MelScale scale,
    Config::FilterNorm norm, Config::Triangles triangles = Config::Triangles::hertz)
{
    Config config;
    config.fftSize = fftSize;
    config.windowLength = windowLength;
    config.melBands = bands;
    config.minHz = minHz;
    config.maxHz = 8000;
    config.scale = scale;
    config.norm = norm;
    config.triangles = triangles;
    return config;
}

// The four kinds of bank in use: Slaney with unit area (Whisper), HTK with
// unit area, HTK peaking at 1, and triangles straight on the mel axis.
struct BankCase {
    std::string name;
    Config config;
    // Expected values from a separate double-precision computation of the
    // published formulas: {band, bin, weight}.
    std::vector<std::tuple<int64_t, int64_t, double>> weights;
    // Bands that must be zero in all bins. At 16 kHz the 400-point bins lie 40 Hz apart, and a
    // narrow low band can fall between two of them.
    std::vector<int64_t> emptyBands;
};

std::vector<BankCase> bankCases()
{
    using S = Config::MelScale;
    using N = Config::FilterNorm;
    return {
        {"slaney area", melConfig(400, 400, 80, 0, S::slaney, N::area),
            {{3, 3, 0.00597246566}, {3, 4, 0.0188901283}, {40, 42, 0.0054111051}, {40, 43, 0.0147355657},
                {79, 186, 0.00036674168}, {79, 193, 0.00314131319}},
            {}},
        {"htk area", melConfig(400, 400, 128, 0, S::htk, N::area),
            {{64, 44, 0.00689990163}, {64, 45, 0.0172039766}, {127, 192, 0.000485368994}, {127, 196, 0.00570363621}},
            {0, 3, 6, 13}},
        {"htk peak 1", melConfig(2048, 1200, 80, 0, S::htk, N::none),
            {{3, 9, 0.0754910523}, {3, 12, 0.96061262}, {40, 222, 0.0608668952}, {40, 232, 0.924001218},
                {79, 957, 0.00541109355}, {79, 990, 0.996718903}},
            {}},
        {"mel triangles", melConfig(512, 400, 80, 20, S::htk, N::none, Config::Triangles::mel),
            {{3, 3, 0.169924758}, {3, 4, 0.574851019}, {40, 57, 0.218917847}, {40, 59, 0.972426813},
                {79, 240, 0.0759906669}, {79, 248, 0.947771751}},
            {}},
    };
}

// At 16 000 samples a second a 1000 Hz tone repeats every 16 samples. The phase starts at 0, so
// sample 0 is 0.
std::vector<float> sine(double hz, double amplitude, size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 16000));
    return samples;
}

} // namespace

TEST(LogMelFrontEnd, FilterbanksHoldTheWeightsOfTheirScaleAndNorm)
{
    for (const auto& c : bankCases()) {
        SCOPED_TRACE(c.name);
        const auto bank = LogMelFrontEnd::filterbank(c.config);
        // A real signal of N points has N / 2 + 1 distinct bins: 201 for 400 and 1025 for 2048.
        // The bank stores one row of bins per band, so band 3, bin 4 of the first case is at 3 ·
        // 201 + 4 = 607.
        const int64_t bins = c.config.fftSize / 2 + 1;
        ASSERT_EQ(static_cast<int64_t>(bank.size()), c.config.melBands * bins);
        // The tolerance is relative to the weight, so the small weights of unit-area bands are
        // held as tightly as those near 1.
        for (const auto& [band, bin, weight] : c.weights)
            EXPECT_NEAR(bank[static_cast<size_t>(band * bins + bin)], weight, 1e-6 * weight)
                << "band " << band << " bin " << bin;
        for (const int64_t band : c.emptyBands)
            for (int64_t bin = 0; bin < bins; ++bin)
                ASSERT_EQ(bank[static_cast<size_t>(band * bins + bin)], 0.0f) << "band " << band << " bin " << bin;
        for (const float weight : bank) {
            ASSERT_GE(weight, 0.0f);
            // Without area scaling a triangle peaks at 1, which bounds its weights. Area-scaled
            // banks are checked only for being non-negative.
            if (c.config.norm == Config::FilterNorm::none) {
                ASSERT_LE(weight, 1.0f);
            }
        }
    }
}

// A sine's frame, windowed and transformed: the loudest band and its
// energy, from a direct DFT of the same frame outside this code.
TEST(LogMelFrontEnd, ASineLightsItsBandWithTheEnergyOfItsFrame)
{
    struct Case {
        std::string name;
        Config config;
        double hz;
        double amplitude;
        // The frame to inspect, the band that must be loudest in it, and that band's natural-log
        // energy.
        int64_t frame;
        int64_t band;
        double logEnergy;
    };
    using S = Config::MelScale;
    using N = Config::FilterNorm;
    const Case cases[] = {
        {"slaney area", melConfig(400, 400, 80, 0, S::slaney, N::area), 1000, 0.5, 10, 26, 4.0493415},
        {"htk area", melConfig(400, 400, 128, 0, S::htk, N::area), 1000, 0.5, 10, 44, 3.8691511},
        {"htk peak 1, short window", melConfig(2048, 1200, 80, 0, S::htk, N::none), 1000, 0.5, 3, 28, 10.3006854},
        {"mel triangles", melConfig(512, 400, 80, 20, S::htk, N::none, Config::Triangles::mel), 2500, 0.25, 10, 47, 6.4179182},
    };
    // Taken by value because the hop and padding are filled in below.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        // Without padding, 8000 samples give (8000 − 400) / 160 + 1 = 48 frames for the 400-point
        // cases and 20 for the 2048-point one with hop 300, so the inspected frames lie wholly
        // within the tone.
        c.config.hopLength = c.config.fftSize == 2048 ? 300 : 160;
        c.config.padding = Config::Padding::none;
        const LogMelFrontEnd frontEnd(c.config);
        const auto samples = sine(c.hz, c.amplitude, 8000);
        const int64_t frames = frontEnd.frameCount(8000);
        const auto features = frontEnd.compute(samples, frames);
        const auto byFrame = frontEnd.compute(samples, frames, LogMelFrontEnd::Layout::frameMajor);
        int64_t loudest = 0;
        for (int64_t band = 0; band < c.config.melBands; ++band) {
            // By band, the value is at band · frames + frame; by frame, at frame · bands + band.
            // The strict comparison keeps the lower band on a tie.
            if (features[band * frames + c.frame] > features[loudest * frames + c.frame])
                loudest = band;
            // The layout may only move values, never change them, hence exact equality.
            ASSERT_EQ(byFrame[c.frame * c.config.melBands + band], features[band * frames + c.frame]);
        }
        EXPECT_EQ(loudest, c.band);
        EXPECT_NEAR(features[c.band * frames + c.frame], c.logEnergy, 1e-4);
    }
}

// A sine on bin 25 of a 400-point frame under the periodic Hann window has
// magnitudes A·N/4 there and A·N/8 on both neighbours, nothing elsewhere.
TEST(LogMelFrontEnd, MagnitudesOrPowersOfABinCentredSine)
{
    for (const float power : {1.0f, 2.0f}) {
        SCOPED_TRACE(power);
        Config config;
        config.padding = Config::Padding::none;
        config.magnitudePower = power;
        const LogMelFrontEnd frontEnd(config);
        const auto features = frontEnd.compute(sine(1000, 0.5, 4000), 3);
        // With A = 0.5 and N = 400 the centre is 0.5 · 400 / 4 = 50 and each neighbour 25. Power 2
        // squares them before the bank is applied, giving 625, 2500, 625.
        const double magnitudes[] = {25, 50, 25}; // bins 24, 25, 26
        int64_t checked = 0;
        for (int64_t band = 0; band < 80; ++band) {
            double energy = 0;
            for (int64_t k = 0; k < 3; ++k)
                energy += frontEnd.filterbank()[static_cast<size_t>(band * 201 + 24 + k)] * std::pow(magnitudes[k], power);
            // A band that misses all three bins has no energy in theory, so its logarithm would be
            // −∞ while the front end gives rounding noise or its floor. There is nothing to
            // compare.
            if (energy == 0)
                continue;
            ++checked;
            for (int64_t t = 0; t < 3; ++t)
                EXPECT_NEAR(features[band * 3 + t], std::log(energy), 1e-4) << "band " << band << " frame " << t;
        }
        // Keeps the test from passing by skipping all the bands.
        EXPECT_GE(checked, 2);
    }
}

TEST(LogMelFrontEnd, FramesFollowThePaddingAndPastTheEndSeeSilence)
{
    struct Case {
        Config::Padding padding;
        // Zero leaves the signal at its own length. Otherwise the signal counts as this long
        // before padding: 1000 samples with 480000 here give a padded length of 480400.
        int64_t fixedSamples;
        int64_t samples;
        int64_t paddedLength;
        int64_t frames;
        // A window shorter than the FFT: at the start of its frame, the
        // frames are counted by the window.
        int64_t fftSize = 400;
        Config::WindowPlacement placement = Config::WindowPlacement::centred;
    };
    using P = Config::WindowPlacement;
    // Frames are 1 + (length − frame) / 160, rounded down, or 0 when the signal is shorter than a
    // frame. 16000 samples give 1 + 97 = 98 unpadded and 1 + 100 = 101 with 200 added at each end.
    // For 160000 samples, counting by the 512-point frame gives 997 and by the 400-point window at
    // its start 998.
    const Case cases[] = {
        {Config::Padding::none, 0, 399, 399, 0},
        {Config::Padding::none, 0, 400, 400, 1},
        {Config::Padding::none, 0, 16000, 16000, 98},
        {Config::Padding::zeros, 0, 16000, 16400, 101},
        {Config::Padding::reflect, 0, 0, 400, 1},
        {Config::Padding::reflect, 480000, 1000, 480400, 3001},
        {Config::Padding::none, 0, 160000, 160000, 997, 512, P::centred},
        {Config::Padding::none, 0, 160000, 160000, 998, 512, P::atStart},
        {Config::Padding::none, 0, 399, 399, 0, 512, P::atStart},
        {Config::Padding::none, 0, 400, 400, 1, 512, P::atStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.padding) << " " << c.fixedSamples << " " << c.samples << " "
                                        << c.fftSize << " " << static_cast<int>(c.placement));
        Config config;
        config.padding = c.padding;
        config.fixedSamples = c.fixedSamples;
        config.fftSize = c.fftSize;
        config.placement = c.placement;
        const LogMelFrontEnd frontEnd(config);
        EXPECT_EQ(frontEnd.paddedLength(c.samples), c.paddedLength);
        EXPECT_EQ(frontEnd.frameCount(c.samples), c.frames);
    }

    // Silence, and frames asked for past the samples, give the log of the floor.
    Config config;
    config.padding = Config::Padding::none;
    config.logBase = Config::LogBase::ten;
    config.floor = 1e-10;
    const LogMelFrontEnd frontEnd(config);
    // Twelve frames are computed and room for 16 is stored. The 800 samples end where frame 5
    // begins, so frames 8 to 11 see only silence, log10(1e-10) = −10, while frames 12 to 15 are
    // never computed and stay 0.
    const auto features = frontEnd.compute(sine(440, 0.5, 800), 12, LogMelFrontEnd::Layout::bandMajor, 16);
    ASSERT_EQ(features.size(), 80u * 16u);
    float loudest = -10.0f;
    for (int64_t band = 0; band < 80; ++band) {
        // Frame 2 covers samples 320 to 719, all tone. Its loudest band must rise above 0, so the
        // checks on silence cannot pass with an output that is silent throughout.
        loudest = std::max(loudest, features[band * 16 + 2]); // a frame of the tone
        for (int64_t t = 8; t < 12; ++t)
            EXPECT_FLOAT_EQ(features[band * 16 + t], -10.0f) << band << " " << t;
        for (int64_t t = 12; t < 16; ++t)
            EXPECT_EQ(features[band * 16 + t], 0.0f) << band << " " << t;
    }
    EXPECT_GT(loudest, 0.0f);

    // Whisper's range: silence sits at (−10 + 4) / 4; a tone lifts the top
    // to its own level and nothing lies more than 2 below it.
    config.whisperRange = true;
    const LogMelFrontEnd whisper(config);
    for (const float value : whisper.compute(std::vector<float>(1600, 0.0f), 5))
        ASSERT_FLOAT_EQ(value, -1.5f);
    // The second half is raised to amplitude 1, so its power is 10^12 times that of the first.
    // Twelve decades would be 3 after the division by 4; a spread of exactly 2 shows that the
    // lower limit took effect.
    auto quietThenLoud = sine(1000, 1e-6, 3200);
    for (size_t i = 1600; i < 3200; ++i)
        quietThenLoud[i] *= 1e6f;
    const auto ranged = whisper.compute(quietThenLoud, whisper.frameCount(3200));
    const auto [low, high] = std::minmax_element(ranged.begin(), ranged.end());
    EXPECT_FLOAT_EQ(*high - *low, 2.0f);
}

TEST(LogMelFrontEnd, PreEmphasisReflectionAndWindows)
{
    const std::vector<float> five{0, 1, 2, 3, 4};
    // The edge sample is the mirror and is not repeated: 3, 2, 1 lead up to the 0 at the start,
    // and 3, 2, 1 follow the 4 at the end.
    EXPECT_EQ(LogMelFrontEnd::reflectPadded(five, 3), (std::vector<float>{3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1}));
    // Two samples are too few to mirror three. Indices past the far end stay on it, so the left
    // side repeats 6 and the right side repeats 5.
    EXPECT_EQ(LogMelFrontEnd::reflectPadded(std::vector<float>{5, 6}, 3), (std::vector<float>{6, 6, 6, 5, 6, 5, 5, 5}));
    // Without samples there is nothing to mirror, and the padding of 2 on each side is zeros.
    EXPECT_EQ(LogMelFrontEnd::reflectPadded({}, 2), std::vector<float>(4, 0.0f));

    EXPECT_EQ(LogMelFrontEnd::hannWindow(4, true), (std::vector<float>{0, 0.5f, 1, 0.5f}));
    // The symmetric window divides by length − 1 and the periodic one by length. Five symmetric
    // points and four periodic ones both divide by 4, so they agree except for the closing zero.
    EXPECT_EQ(LogMelFrontEnd::hannWindow(5, false), (std::vector<float>{0, 0.5f, 1, 0.5f, 0}));
    EXPECT_TRUE(LogMelFrontEnd::hannWindow(0, true).empty());
    Config centred;
    centred.fftSize = 8;
    centred.windowLength = 4;
    // The four points sit after (8 − 4) / 2 = 2 zeros. The third zero is the first point of the
    // window itself.
    EXPECT_EQ(LogMelFrontEnd(centred).window(), (std::vector<float>{0, 0, 0, 0.5f, 1, 0.5f, 0, 0}));
    // The same configuration is changed step by step, so the placement set here also holds for the
    // Hamming window below.
    centred.placement = Config::WindowPlacement::atStart;
    EXPECT_EQ(LogMelFrontEnd(centred).window(), (std::vector<float>{0, 0.5f, 1, 0.5f, 0, 0, 0, 0}));
    // Hamming: 0.54 − 0.46 cos, symmetric over five points.
    centred.windowLength = 5;
    centred.window = Config::Window::hamming;
    centred.periodicWindow = false;
    const auto hamming = LogMelFrontEnd(centred).window();
    const float expected[] = {0.08f, 0.54f, 1, 0.54f, 0.08f, 0, 0, 0};
    ASSERT_EQ(hamming.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(hamming[i], expected[i], 1e-7) << i;

    // y[0] = x[0] − c · previous, y[i] = x[i] − c · x[i − 1]: the features of
    // the signal emphasised by hand with no pre-emphasis in the front end.
    Config plain;
    plain.padding = Config::Padding::zeros;
    Config emphasised = plain;
    emphasised.preemphasis = 0.97f;
    const auto tone = sine(700, 0.5, 1600);
    std::vector<float> byHand(tone.size());
    // The last argument of compute, 0.25, stands for the sample before the first. Passing it lets
    // a signal be emphasised in pieces without a jump at the seam.
    byHand[0] = tone[0] - 0.97f * 0.25f;
    for (size_t i = 1; i < tone.size(); ++i)
        byHand[i] = tone[i] - 0.97f * tone[i - 1];
    const int64_t frames = LogMelFrontEnd(plain).frameCount(1600);
    // A stored frame count of 0 gives the same size as leaving the argument out, as this
    // comparison of whole vectors shows.
    EXPECT_EQ(LogMelFrontEnd(emphasised).compute(tone, frames, LogMelFrontEnd::Layout::bandMajor, 0, 0.25f),
        LogMelFrontEnd(plain).compute(byHand, frames));
    // Scaled samples, the previous one too, before the pre-emphasis.
    Config scaled = emphasised;
    // Four is a power of two, so scaling changes only float exponents. Scaling before or after the
    // emphasis gives the same bits, which is why exact equality holds. If the previous 0.25 were
    // left unscaled, the first sample would differ.
    scaled.sampleScale = 4;
    for (float& v : byHand)
        v *= 4;
    EXPECT_EQ(LogMelFrontEnd(scaled).compute(tone, frames, LogMelFrontEnd::Layout::bandMajor, 0, 0.25f),
        LogMelFrontEnd(plain).compute(byHand, frames));
}

// Each kind of logarithm against the natural log of the bare energies.
TEST(LogMelFrontEnd, TheFloorIsAddedOrClampedInTheChosenBase)
{
    Config bare;
    // So small a floor does not alter the energies whether it is added or clamped, so exp of these
    // features recovers the energies themselves.
    bare.floor = 1e-30;
    const auto tone = sine(1500, 0.5, 4000);
    const int64_t frames = LogMelFrontEnd(bare).frameCount(4000);
    const auto energies = LogMelFrontEnd(bare).compute(tone, frames);
    struct Case {
        Config::LogBase base;
        Config::LogFloor floor;
        // Maps the natural log of a bare energy to the feature expected with a floor of 1.
        double (*expected)(double logEnergy);
    };
    // For an energy of 0.5, adding the floor gives ln 1.5 ≈ 0.405, while clamping gives ln 1 = 0.
    // In base ten the clamped value is divided by ln 10.
    const Case cases[] = {
        {Config::LogBase::natural, Config::LogFloor::added, [](double e) { return std::log(std::exp(e) + 1); }},
        {Config::LogBase::natural, Config::LogFloor::clamped, [](double e) { return std::max(e, 0.0); }},
        {Config::LogBase::ten, Config::LogFloor::added, [](double e) { return std::log10(std::exp(e) + 1); }},
        {Config::LogBase::ten, Config::LogFloor::clamped, [](double e) { return std::max(e, 0.0) / std::log(10.0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.base) << " " << static_cast<int>(c.floor));
        Config config;
        config.logBase = c.base;
        config.logFloor = c.floor;
        config.floor = 1.0;
        const auto features = LogMelFrontEnd(config).compute(tone, frames);
        ASSERT_EQ(features.size(), energies.size());
        int64_t belowFloor = 0;
        for (size_t i = 0; i < features.size(); ++i) {
            // A negative natural log is an energy below the floor of 1. The count must be neither
            // zero nor everything, so that both sides of the floor are tested.
            belowFloor += energies[i] < 0;
            ASSERT_NEAR(features[i], c.expected(energies[i]), 1e-5) << i;
        }
        EXPECT_GT(belowFloor, 0); // the floor shows
        EXPECT_LT(belowFloor, static_cast<int64_t>(features.size()));
    }
}

namespace {

// Frames of 400 samples at the start of 512-point FFTs every 160 samples,
// Hamming-windowed, without padding.
Config unpaddedHammingFrames()
{
    Config config;
    config.fftSize = 512;
    config.windowLength = 400;
    config.placement = Config::WindowPlacement::atStart;
    config.padding = Config::Padding::none;
    config.window = Config::Window::hamming;
    config.periodicWindow = false;
    config.triangles = Config::Triangles::mel;
    config.scale = Config::MelScale::htk;
    config.norm = Config::FilterNorm::none;
    config.minHz = 20;
    return config;
}

// Frame t of `signal` as the frame steps make it, in double precision:
// scaled, less its mean, pre-emphasised inside the frame.
std::vector<double> preparedByHand(const std::vector<float>& signal, int64_t t, double scale, bool removeMean, double preemphasis)
{
    // The signal must hold at least 160 · t + 400 samples, as there is no check here. Frame 5 of
    // the 1200-sample signal ends exactly at its last sample.
    std::vector<double> x(400);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<double>(signal[static_cast<size_t>(t * 160) + i]) * scale;
    // The mean comes off before the pre-emphasis. It is taken over the 400 samples of this frame
    // only, so the same sample can change by different amounts in overlapping frames.
    if (removeMean) {
        double mean = 0;
        for (const double v : x)
            mean += v / static_cast<double>(x.size());
        for (double& v : x)
            v -= mean;
    }
    // Runs backwards so that x[i − 1] is still the original when it is used. Forwards, each step
    // would subtract from an already emphasised neighbour.
    for (size_t i = x.size() - 1; i > 0; --i)
        x[i] -= preemphasis * x[i - 1];
    // The first sample has no predecessor inside the frame and uses itself: at 0.97 it keeps 0.03
    // of its value.
    x[0] -= preemphasis * x[0];
    return x;
}

} // namespace

TEST(LogMelFrontEnd, EachFrameIsScaledCentredAndPreEmphasisedOnItsOwn)
{
    // A tone on an offset, so that taking each frame's mean off shows.
    auto signal = sine(700, 0.3, 1200);
    for (float& v : signal)
        v += 0.2f;
    struct Case {
        const char* name;
        float scale;
        bool removeMean;
        float preemphasis;
    };
    const Case cases[] = {
        {"scaled", 32768, false, 0},
        {"mean off", 1, true, 0},
        {"pre-emphasised", 1, false, 0.97f},
        {"all three", 32768, true, 0.97f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Bands 50 dB below the tone's sit on the floor: float's rounding
        // of the frame shows below that.
        Config plain = unpaddedHammingFrames();
        // Power grows with the square of the scale, so the floor does too: 0.01 at scale 1 and
        // about 1.07e7 at 32768. It is set before the copy below, so both front ends share it.
        plain.floor = 1e-2 * c.scale * c.scale;
        Config steps = plain;
        steps.sampleScale = c.scale;
        steps.removeFrameMean = c.removeMean;
        steps.preemphasis = c.preemphasis;
        // With this span the emphasis starts afresh in each frame, so a sample shared by two
        // frames can come out differently in each, as the frames made by hand do.
        steps.preemphasisSpan = Config::PreemphasisSpan::frame;
        const LogMelFrontEnd frontEnd(steps);
        const int64_t frames = frontEnd.frameCount(1200);
        ASSERT_EQ(frames, 6);
        const auto features = frontEnd.compute(signal, frames);
        for (int64_t t = 0; t < frames; ++t) {
            // The frame made by hand, then through the front end with no steps.
            const auto x = preparedByHand(signal, t, c.scale, c.removeMean, c.preemphasis);
            // The 400 prepared samples make exactly one frame, so expected is indexed by band
            // alone. The window, transform and bank are then the same on both sides, and only the
            // frame steps differ.
            const auto expected = LogMelFrontEnd(plain).compute(std::vector<float>(x.begin(), x.end()), 1);
            for (int64_t band = 0; band < 80; ++band)
                ASSERT_NEAR(features[band * frames + t], expected[band], 1e-4) << "frame " << t << " band " << band;
        }
    }
}

TEST(LogMelFrontEnd, BandMeansComeOffOverTheComputedFramesAlone)
{
    // A tone growing louder: each frame's features differ from the mean.
    auto tone = sine(1000, 0.5, 4000);
    // The gain rises evenly from 400 / 4400, about 0.09, to almost 1.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] *= static_cast<float>(i + 400) / 4400.0f;
    Config config;
    config.padding = Config::Padding::none;
    Config centred = config;
    centred.subtractBandMeans = true;
    // 4000 samples give 23 frames, stored in room for 26. The three spare ones show whether the
    // mean counts frames that were never computed.
    const int64_t frames = LogMelFrontEnd(config).frameCount(4000), stored = frames + 3;
    for (const auto layout : {LogMelFrontEnd::Layout::bandMajor, LogMelFrontEnd::Layout::frameMajor}) {
        SCOPED_TRACE(static_cast<int>(layout));
        const auto raw = LogMelFrontEnd(config).compute(tone, frames, layout, stored);
        const auto features = LogMelFrontEnd(centred).compute(tone, frames, layout, stored);
        // By band, a row is as long as the stored frames, not the computed ones: band 2, frame 3
        // is at 2 · 26 + 3 = 55. By frame it is at 3 · 80 + 2 = 242.
        const auto at = [&](int64_t band, int64_t t) {
            return static_cast<size_t>(layout == LogMelFrontEnd::Layout::bandMajor ? band * stored + t : t * 80 + band);
        };
        for (int64_t band = 0; band < 80; ++band) {
            // Divides by the 23 computed frames. Counting the zeros of the spare ones would shrink
            // the mean to 23/26 of this.
            double mean = 0;
            for (int64_t t = 0; t < frames; ++t)
                mean += raw[at(band, t)] / static_cast<double>(frames);
            for (int64_t t = 0; t < frames; ++t)
                ASSERT_NEAR(features[at(band, t)], raw[at(band, t)] - mean, 1e-5) << band << " " << t;
            // Spare frames must stay 0 and must not become minus the mean.
            for (int64_t t = frames; t < stored; ++t)
                ASSERT_EQ(features[at(band, t)], 0.0f) << band << " " << t;
        }
    }
}

// Pre-emphasised noise at 16-bit scale leaves the lowest bands some 60 dB
// below the frame's loudest: in float, the transform's rounding of the whole
// frame shows there. In double the features are those of a direct DFT.
TEST(LogMelFrontEnd, DoublePrecisionFramesKeepTheQuietBandsOfALoudFrame)
{
    std::mt19937 random(5);
    std::normal_distribution<float> normal(0, 0.1f);
    std::vector<float> noise(720);
    for (float& v : noise)
        v = normal(random);
    Config config = unpaddedHammingFrames();
    config.sampleScale = 32768;
    config.removeFrameMean = true;
    config.preemphasis = 0.97f;
    config.preemphasisSpan = Config::PreemphasisSpan::frame;
    config.doublePrecisionFrames = true;
    const LogMelFrontEnd frontEnd(config);
    const int64_t frames = frontEnd.frameCount(720);
    // 1 + (720 − 400) / 160 = 3, with no samples left over.
    ASSERT_EQ(frames, 3);
    const auto features = frontEnd.compute(noise, frames);
    const auto& bank = frontEnd.filterbank();
    for (int64_t t = 0; t < frames; ++t) {
        auto x = preparedByHand(noise, t, 32768, true, 0.97f);
        // The Hamming window is symmetric here, so the cosine spans 400 − 1 = 399 steps and both
        // ends weigh 0.08.
        for (size_t n = 0; n < x.size(); ++n)
            x[n] *= 0.54 - 0.46 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / 399.0);
        std::vector<double> power(257);
        for (size_t k = 0; k < power.size(); ++k) {
            double re = 0, im = 0;
            // The sum stops at 400 because the other 112 points of the transform are zeros after
            // the window.
            for (size_t n = 0; n < x.size(); ++n) {
                // The angle repeats every 512, so the product is reduced while it is still a whole
                // number, which keeps the cosine and sine exact to double rounding. For k 256 and
                // n 399 the product 102144 reduces to 256, an angle of −π.
                const double angle = -2 * std::numbers::pi * static_cast<double>(k * n % 512) / 512.0;
                re += x[n] * std::cos(angle);
                im += x[n] * std::sin(angle);
            }
            power[k] = re * re + im * im;
        }
        for (int64_t band = 0; band < 80; ++band) {
            double energy = 0;
            // Uses the front end's own bank, so a difference can come only from the frame, the
            // transform or the logarithm. The bank's weights have their own test.
            for (size_t k = 0; k < power.size(); ++k)
                energy += static_cast<double>(bank[static_cast<size_t>(band) * 257 + k]) * power[k];
            // A difference of 2e-6 in the logarithm is about two parts in a million of the energy,
            // in quiet bands as much as in loud ones.
            ASSERT_NEAR(features[band * frames + t], std::log(energy), 2e-6) << "frame " << t << " band " << band;
        }
    }
}

TEST(LogMelFrontEnd, RefusesSettingsItCannotUse)
{
    // Each case changes the defaults just before construction. The constructor must throw, so
    // unusable settings never reach compute.
    const auto refused = [](auto change) {
        Config config;
        change(config);
        EXPECT_THROW(LogMelFrontEnd{config}, std::invalid_argument);
    };
    refused([](Config& c) { c.fftSize = 0; });
    refused([](Config& c) { c.hopLength = 0; });
    refused([](Config& c) { c.sampleRate = 0; });
    // One sample more than the default 400-point transform can hold.
    refused([](Config& c) { c.windowLength = 401; });
    refused([](Config& c) { c.windowLength = -1; });
    refused([](Config& c) { c.melBands = -1; });
    refused([](Config& c) {
        // 1 073 741 826 points is positive and even, so a transform can be refused for being too
        // large as well as for being empty.
        c.fftSize = (int64_t{1} << 30) + 2;
        c.windowLength = 0;
    });
}
