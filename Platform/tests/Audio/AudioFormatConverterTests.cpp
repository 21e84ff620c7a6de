/*
 * Checks the conversion of sample rate and channel count, both in one call and as a stream of
 * pieces. The one-call result serves as the reference: a converter fed with convert() and closed
 * with finish() must give the same count and samples, however the input is cut. The other tests
 * look at the signal itself, at timing, band limits and mixing, and then at rounding, empty input
 * and rejected formats.
 */
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Audio/Testing/AudioSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

using namespace platform;
namespace signals = platform::testsupport;

namespace {

struct Conversion {
    AudioFormat source;
    AudioFormat target;
};

// Gives a failing case a readable name, such as 44100x2 to 16000x1.
std::ostream& operator<<(std::ostream& out, const Conversion& c)
{
    return out << c.source.sampleRate << "x" << c.source.channelCount << " to " << c.target.sampleRate << "x"
               << c.target.channelCount;
}

// A tone with noise added to every channel. A steady tone alone repeats itself, so a block dropped
// or repeated at a seam could go unnoticed; noise makes each stretch different.
AudioBuffer testSignal(const AudioFormat& format, double seconds)
{
    AudioBuffer signal = signals::tone(440, seconds, format.sampleRate, 0.4f, format.channelCount);
    const AudioBuffer hiss = signals::noise(seconds, format.sampleRate, 0.1f, 7, format.channelCount);
    for (int c = 0; c < format.channelCount; ++c)
        for (int64_t i = 0; i < signal.frameCount(); ++i)
            signal.channel(c)[static_cast<size_t>(i)] += hiss.channel(c)[static_cast<size_t>(i)];
    return signal;
}

} // namespace

class ConverterStreams : public ::testing::TestWithParam<Conversion> { };

TEST_P(ConverterStreams, PiecesOfAnySizeGiveTheSameSamplesAndTheExactCount)
{
    const Conversion c = GetParam();
    const AudioBuffer input = testSignal(c.source, 1.37);
    const AudioBuffer whole = AudioFormatConverter::convert(input, c.target);
    EXPECT_EQ(whole.format(), c.target);
    EXPECT_EQ(whole.frameCount(), AudioFormatConverter::outputFrameCount(input.frameCount(), c.source.sampleRate, c.target.sampleRate));

    // The same signal in pieces of 1 to 5000 frames, twice over: finish()
    // starts a new stream, which must not remember the first.
    AudioFormatConverter converter(c.source, c.target);
    // The seed is fixed, so a failure can be repeated. The generator is not reset between rounds,
    // and the second stream is therefore cut at other places than the first.
    std::mt19937 random(3);
    for (int round = 0; round < 2; ++round) {
        AudioBuffer streamed(c.target);
        for (int64_t start = 0; start < input.frameCount();) {
            // The last piece may ask for more than is left. slice clips it, while start moves on
            // by the full size and ends the loop.
            const int64_t size = std::uniform_int_distribution<int64_t>(1, 5000)(random);
            streamed.append(converter.convert(input.slice(start, size)));
            start += size;
        }
        // The resampler holds back frames until it has seen what follows them; finish() releases
        // these. Without this append the streamed result would be too short.
        streamed.append(converter.finish());
        // Fatal, since the loops below index both buffers by the count of the whole.
        ASSERT_EQ(streamed.frameCount(), whole.frameCount());
        for (int ch = 0; ch < c.target.channelCount; ++ch)
            for (int64_t i = 0; i < whole.frameCount(); ++i)
                ASSERT_NEAR(streamed.channel(ch)[static_cast<size_t>(i)], whole.channel(ch)[static_cast<size_t>(i)], 1e-5)
                    << "frame " << i << " round " << round;
    }
}

// The cases cover rates going down and up, by whole ratios such as 48000 to 16000 and others such
// as 44100 to 16000, one change of channels at an unchanged rate, and six channels going to two.
INSTANTIATE_TEST_SUITE_P(Formats, ConverterStreams,
    ::testing::Values(Conversion{{44100, 2}, {16000, 1}}, Conversion{{48000, 1}, {16000, 1}},
        Conversion{{16000, 1}, {44100, 2}}, Conversion{{22050, 2}, {22050, 1}},
        Conversion{{8000, 1}, {48000, 1}}, Conversion{{48000, 6}, {16000, 2}}));

TEST(AudioFormatConverter, KeepsTimeAndBandAndDropsWhatTheTargetRateCannotHold)
{
    // A click at exactly 1 s stays at exactly 1 s.
    AudioBuffer click({44100, 1}, 88200);
    // Frame 44100 at 44.1 kHz is 1 s, which is frame 16000 of the output. A filter delay left in
    // the result would move the peak away from there.
    click.channel(0)[44100] = 1.0f;
    const AudioBuffer clickOut = AudioFormatConverter::convert(click, AudioFormat::speech());
    const auto loudest = std::max_element(clickOut.channel(0).begin(), clickOut.channel(0).end());
    EXPECT_EQ(loudest - clickOut.channel(0).begin(), 16000);

    // 7 kHz fits below the 8 kHz limit of 16 kHz audio and keeps its level;
    // 10 kHz does not, and must not fold back as a 6 kHz tone.
    const AudioBuffer kept = AudioFormatConverter::convert(signals::tone(7000, 1.0, 44100, 0.5f), AudioFormat::speech());
    EXPECT_NEAR(signals::toneAmplitude(kept.channel(0), 16000, 7000), 0.5, 0.01);
    const AudioBuffer removed = AudioFormatConverter::convert(signals::tone(10000, 1.0, 44100, 0.5f), AudioFormat::speech());
    // The first and last 100 of the 16000 frames are left out: the tone starts and stops abruptly
    // there, which spreads over all frequencies. Taking the peak rather than the level at 6 kHz
    // catches a remainder at any frequency.
    EXPECT_LT(signals::peak(removed.channel(0).subspan(100, 15800)), 1e-3);
}

TEST(AudioFormatConverter, MixesByAveragingAndSpreadsMonoToEveryChannel)
{
    AudioBuffer six({16000, 6}, 100);
    for (int c = 0; c < 6; ++c)
        std::fill(six.channel(c).begin(), six.channel(c).end(), 0.1f * static_cast<float>(c)); // mean 0.25
    const AudioBuffer mono = AudioFormatConverter::convert(six, {16000, 1});
    for (float sample : mono.channel(0))
        EXPECT_NEAR(sample, 0.25f, 1e-6);

    // The rate stays the same, so each channel must carry the very values of the mono input, not
    // halved to share the level between two.
    const AudioBuffer spread = AudioFormatConverter::convert(AudioBuffer::mono(16000, {0.5f, -0.25f}), {16000, 2});
    for (int c = 0; c < 2; ++c) {
        EXPECT_FLOAT_EQ(spread.channel(c)[0], 0.5f);
        EXPECT_FLOAT_EQ(spread.channel(c)[1], -0.25f);
    }
}

TEST(AudioFormatConverter, ShortAndEmptyStreamsAndBadFormats)
{
    // 5 frames at 48 kHz are 1.67 frames at 16 kHz: rounded to 2.
    EXPECT_EQ(AudioFormatConverter::convert(AudioBuffer({48000, 1}, 5), AudioFormat::speech()).frameCount(), 2);
    EXPECT_EQ(AudioFormatConverter::convert(AudioBuffer({48000, 2}), AudioFormat::speech()).frameCount(), 0);
    // 1600 × 16000 / 44100 is 580.499, so this tells rounding to the nearest from rounding up,
    // which would give 581.
    EXPECT_EQ(AudioFormatConverter::outputFrameCount(1600, 44100, 16000), 580);
    // Multiplying this count by 16000 directly gives about 1.8e19, beyond the 9.2e18 a signed
    // 64-bit integer holds. The expected value is worked out in floating point instead.
    EXPECT_EQ(AudioFormatConverter::outputFrameCount(int64_t(1) << 50, 44100, 16000),
        static_cast<int64_t>(std::llround(std::ldexp(16000.0 / 44100, 50))));

    // The same format passes through untouched.
    const AudioBuffer same = AudioBuffer::mono(16000, {0.1f, 0.2f});
    EXPECT_EQ(AudioFormatConverter::convert(same, AudioFormat::speech()).channel(0)[1], 0.2f);

    AudioFormatConverter converter({44100, 2}, AudioFormat::speech());
    // A converter is bound to its source format; a buffer at another rate is refused instead of
    // being converted at the wrong speed.
    EXPECT_THROW(converter.convert(AudioBuffer({48000, 2}, 10)), std::invalid_argument);
    // Rates must be positive whole numbers, and there must be at least one channel on either side.
    EXPECT_THROW(AudioFormatConverter({0, 1}, AudioFormat::speech()), std::invalid_argument);
    EXPECT_THROW(AudioFormatConverter({16000.5, 1}, AudioFormat::speech()), std::invalid_argument);
    EXPECT_THROW(AudioFormatConverter({16000, 1}, {16000, 0}), std::invalid_argument);
}
