/*
 * Pins down how loudness becomes speech intervals and how float samples become 16-bit integers.
 * Text patterns are expanded into samples and pulled through a reader, so that interval edges can
 * be worked out by counting frames. Frame lengths and sample conversion are checked by direct
 * calls, without a reader.
 */
#include "VondrelCore/Diarization/SimpleVAD.h"
#include "VondrelCore/Diarization/SimpleVADError.h"
#include "VondrelCore/Diarization/StereoChannelSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vondrel;

namespace {

// A reader over samples in memory, as a file would hand them out.
SimpleVAD::FrameReader readerOver(const std::vector<float>& samples)
{
    // Shared, so that copies of the reader advance one position. The samples are captured by
    // reference and must outlive the reader.
    auto position = std::make_shared<size_t>(0);
    return [&samples, position](std::span<float> frames) {
        size_t count = std::min(frames.size(), samples.size() - *position);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(*position), count, frames.begin());
        *position += count;
        return count;
    };
}

// 1 kHz: 50 samples per 50 ms frame. `pattern` holds one loudness per frame.
std::vector<float> frames(const std::string& pattern)
{
    std::vector<float> samples;
    for (char c : pattern)
        samples.insert(samples.end(), 50, c == '#' ? 0.5f : 0.0f);
    return samples;
}

} // namespace

TEST(SimpleVAD, FindsFrameAlignedSpeechClosesShortGapsThenDropsShortBursts)
{
    // Frames 2 to 7 and 12 to 17 of the third pattern are loud. Their 0.2 s gap is below 0.3 and
    // closes, giving 0.1 to 0.9. Closing has to come first: each 0.3 s part alone is under the 0.5
    // s minimum.
    SimpleVAD vad{0.1f, 0.5, 0.3};
    struct Case {
        std::string pattern;
        std::vector<SpeechInterval> expected;
    } cases[] = {
        {"..........", {}},
        {"##########", {{0, 0.5}}},
        // 0.3 s + 0.2 s gap + 0.3 s: one interval of 0.8 s
        {"..######....######..", {{0.1, 0.9}}},
        // 0.3 s + 0.4 s gap + 0.3 s: both too short
        {"..######........######..", {}},
        // speech until the end runs to the end of the last frame
        {"....##########", {{0.2, 0.7}}},
    };
    for (const auto& c : cases) {
        auto samples = frames(c.pattern);
        auto found = vad.detectSpeech(readerOver(samples), 1000, 0.05);
        ASSERT_EQ(found.size(), c.expected.size()) << c.pattern;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i].startSec, c.expected[i].startSec, 1e-9) << c.pattern;
            EXPECT_NEAR(found[i].endSec, c.expected[i].endSec, 1e-9) << c.pattern;
        }
    }
}

TEST(SimpleVAD, UsesStrictThresholdAndAShortLastBlockAsAWholeFrame)
{
    SimpleVAD vad{0.5f, 0, 0};
    std::vector<float> atThreshold(100, 0.5f);
    EXPECT_TRUE(vad.detectSpeech(readerOver(atThreshold), 1000, 0.05).empty());

    std::vector<float> tail(60, 0.0f);
    tail.insert(tail.end(), 10, 0.9f); // a 10-sample last block
    // The 70 samples give one silent frame of 50 and a block of 20. The interval ends at 0.10, the
    // end of a whole frame, not at 0.07 where the samples stop.
    auto found = vad.detectSpeech(readerOver(tail), 1000, 0.05);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].startSec, 0.05, 1e-9);
    EXPECT_NEAR(found[0].endSec, 0.10, 1e-9);
}

TEST(SimpleVAD, RefusesFrameDurationsThatGiveNoFrame)
{
    auto failure = [](double duration) -> std::string {
        try {
            SimpleVAD::frameLength(duration, 16000);
        } catch (const SimpleVADError& error) {
            return error.message();
        }
        return "accepted";
    };
    // 0.00001 s at 16000 Hz is 0.16 of a sample, so no whole sample fits.
    EXPECT_EQ(failure(0.00001), "Failed to allocate VAD buffer");
    EXPECT_EQ(failure(0), "Failed to allocate VAD buffer");
    for (double bad : {-0.05, std::numeric_limits<double>::infinity(), std::nan(""), 1e9})
        EXPECT_EQ(failure(bad), "Invalid VAD frame duration") << bad;
    EXPECT_EQ(SimpleVAD::frameLength(0.05, 44100), 2205u);
}

TEST(StereoChannelSplitter, ConvertsSamplesTo16BitByScalingClampingAndTruncating)
{
    // The scale is 32768: 1.0 would give 32768 and is clamped to 32767, while -0.00005 gives about
    // -1.64 and is cut towards zero to -1. NaN ends at the upper limit.
    struct Case {
        float in;
        int16_t out;
    } cases[] = {{1.0f, 32767}, {-1.0f, -32768}, {0.5f, 16384}, {-0.25f, -8192}, {2.0f, 32767}, {-3.0f, -32768},
        {0.00002f, 0}, {-0.00005f, -1}, {std::nanf(""), 32767}};
    for (const auto& c : cases)
        EXPECT_EQ(StereoChannelSplitter::int16Sample(c.in), c.out) << c.in;
}
