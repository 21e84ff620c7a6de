/*
 * Checks a buffer that holds one sample vector per channel, built either from interleaved frames
 * or from ready channels. The second test edits one buffer step by step, so each expectation rests
 * on the edits before it: 4 frames, 6 after the append, 8 after the resize.
 */
#include "Platform/Audio/AudioBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

TEST(AudioBuffer, InterleavedFramesRoundTripThroughChannelPlanes)
{
    const std::vector<float> frames = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f};
    const AudioBuffer buffer = AudioBuffer::fromInterleaved({48000, 2}, frames);
    EXPECT_EQ(buffer.frameCount(), 3);
    EXPECT_EQ(std::vector<float>(buffer.channel(0).begin(), buffer.channel(0).end()), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(std::vector<float>(buffer.channel(1).begin(), buffer.channel(1).end()),
        (std::vector<float>{-0.1f, -0.2f, -0.3f}));
    EXPECT_EQ(buffer.interleaved(), frames);
    EXPECT_DOUBLE_EQ(buffer.duration(), 3.0 / 48000);
    // Opposite channels average to silence.
    EXPECT_EQ(buffer.mixedToMono(), (std::vector<float>{0, 0, 0}));
}

TEST(AudioBuffer, SlicesAppendsAndResizesKeepEveryChannelTheSameLength)
{
    AudioBuffer buffer = AudioBuffer::fromChannels(16000, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    const AudioBuffer tail = buffer.slice(2, 10); // clipped to what exists
    EXPECT_EQ(tail.frameCount(), 2);
    EXPECT_EQ(tail.channel(1)[0], 7);

    buffer.append(tail);
    EXPECT_EQ(buffer.frameCount(), 6);
    // Index 5 is the second appended frame: the tail held 3 and 4 on this channel, and they now
    // follow the original four samples.
    EXPECT_EQ(buffer.channel(0)[5], 4);
    buffer.resize(8);
    EXPECT_EQ(buffer.channel(1)[7], 0); // padded with silence

    EXPECT_THROW(buffer.append(AudioBuffer::mono(16000, {1})), std::invalid_argument);
    EXPECT_THROW(AudioBuffer::fromChannels(16000, {{1, 2}, {3}}), std::invalid_argument);

    // Moves the vectors out, which must leave the buffer with no frames.
    auto channels = buffer.takeChannels();
    EXPECT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].size(), 8u);
    EXPECT_TRUE(buffer.empty());
}
