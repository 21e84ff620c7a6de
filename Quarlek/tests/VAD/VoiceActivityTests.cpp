/*
 * Checks how audio is divided into frames, which frames count as active, and how active frames
 * become sample ranges. Ranges are half-open, given as start and end, so neighbouring frames join
 * without a gap. The tests use constant loud or silent samples, which makes the expected frames
 * easy to work out by hand.
 */
#include "Quarlek/VAD/AudioEnergy.h"
#include "Quarlek/VAD/EnergyVAD.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quarlek;

namespace {

// Frames of 1600 samples, each loud (0.5) or silent, in order.
std::vector<float> frames(const std::vector<bool>& loud, int64_t frameLength = 1600)
{
    std::vector<float> samples;
    for (bool frame : loud)
        samples.insert(samples.end(), std::size_t(frameLength), frame ? 0.5f : 0.0f);
    return samples;
}

} // namespace

TEST(EnergyVAD, DefaultDetectorAndDurations)
{
    const EnergyVAD vad;
    EXPECT_EQ(vad.sampleRate(), 16000);
    EXPECT_EQ(vad.frameLengthSamples(), 1600);
    EXPECT_EQ(vad.frameOverlapSamples(), 0);
    EXPECT_EQ(vad.energyThreshold(), 0.02f);

    // 0.1 s at 16000 samples per second gives 1600 samples, the same as the default frame.
    const auto fromSeconds = EnergyVAD::withDurations(16000, 0.1f, 0, 0.02f);
    EXPECT_EQ(fromSeconds.frameLengthSamples(), 1600);
    EXPECT_EQ(fromSeconds.frameOverlapSamples(), 0);
    // A frame of zero or infinite length is refused, as audio cannot be divided into such frames.
    EXPECT_THROW(EnergyVAD::withDurations(16000, 0.0f, 0, 0.02f), std::invalid_argument);
    EXPECT_THROW(EnergyVAD::withDurations(16000, std::numeric_limits<float>::infinity(), 0, 0.02f), std::invalid_argument);
    EXPECT_FLOAT_EQ(vad.voiceActivityIndexToSeconds(5), 0.5f);
    // Frame 5 starts at 5 x 1600 = 8000 samples, which is 0.5 s.
    EXPECT_EQ(vad.voiceActivityIndexToAudioSampleIndex(5), 8000);
}

TEST(EnergyVAD, FramesAreActiveStrictlyAboveTheThreshold)
{
    const EnergyVAD vad;
    EXPECT_TRUE(vad.voiceActivity({}).empty());
    EXPECT_TRUE(vad.calculateActiveChunks({}).empty());

    // One sample more than a frame makes a second frame of a single sample, which is measured by
    // itself and not diluted by padding.
    std::vector<float> partial(1601, 0.0f);
    partial.back() = 0.03f;
    EXPECT_EQ(vad.voiceActivity(partial), (std::vector<bool>{false, true}));
    // Exactly at the threshold is not above it, so the frame turns inactive.
    partial.back() = 0.02f;
    EXPECT_EQ(vad.voiceActivity(partial), (std::vector<bool>{false, false}));

    const std::vector<float> atThreshold(1600, 0.02f);
    EXPECT_EQ(vad.voiceActivity(atThreshold), std::vector<bool>{false});
}

TEST(EnergyVAD, OverlapWidensTheMeasurementButNotTheRanges)
{
    const EnergyVAD vad(16000, 1600, 800, 0.02f);
    // Only samples 1600…2399 are loud: frame 0 hears them through its overlap.
    std::vector<float> samples(4000, 0.0f);
    std::fill(samples.begin() + 1600, samples.begin() + 2400, 0.5f);
    // With 800 samples of overlap, frame 0 measures 0 to 2399 and is active. Frame 2 begins at
    // 3200, past the loud part.
    EXPECT_EQ(vad.voiceActivity(samples), (std::vector<bool>{true, true, false}));
    // Two active frames give 2 x 1600 = 3200; the overlap is not added to the end.
    EXPECT_EQ(vad.calculateActiveChunks(samples), (std::vector<IndexRange>{{0, 3200}}));

    const EnergyVAD plain;
    auto tail = frames({true, true, false, true});
    tail.resize(tail.size() - 600);
    // Four frames are 6400 samples, less 600 is 5800. The last range ends there and not at the
    // frame boundary.
    EXPECT_EQ(plain.calculateActiveChunks(tail), (std::vector<IndexRange>{{0, 3200}, {4800, 5800}}));
    EXPECT_EQ(AudioEnergy::nonSilentChunks(tail), plain.calculateActiveChunks(tail));
}

TEST(VoiceActivityDetector, LongestSilenceIsTheFirstOfTheLongest)
{
    struct Case {
        std::vector<bool> activity;
        std::optional<IndexRange> expected;
    };
    // In the first row both silences last two frames, and the earlier one, 1 to 3, wins. The last
    // row has lengths 1, 3 and 2, so the middle one is chosen. Without a silent frame there is no
    // range.
    const Case cases[] = {
        {{true, false, false, true, false, false}, IndexRange{1, 3}},
        {{false, false, false}, IndexRange{0, 3}},
        {{true, true}, std::nullopt},
        {{}, std::nullopt},
        {{false, true, false, false, false, true, false, false}, IndexRange{2, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceActivityDetector::findLongestSilence(c.activity), c.expected);
}
