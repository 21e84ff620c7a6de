/*
 * Checks how appendFrames copies a range of frames into a buffer of limited capacity. A table
 * pairs each request with the expected return value, resulting length and exact log lines. Source
 * samples equal their own index, so the copied values reveal which frames were taken. A second
 * test covers copying with two channels.
 */
#include "Quarlek/Audio/AudioBufferAppending.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace quarlek;
using platform::AudioBuffer;

namespace {

// Sample i has the value i, which lets the tests read a source position straight from a copied
// sample.
AudioBuffer ramp(int64_t frames, double sampleRate = 16000)
{
    std::vector<float> values(static_cast<std::size_t>(frames));
    std::iota(values.begin(), values.end(), 0.0f);
    return AudioBuffer::mono(sampleRate, std::move(values));
}

} // namespace

TEST(AudioBufferAppending, AppendsWhatFitsFromWhatTheSourceHolds)
{
    struct Case {
        const char* name;
        int64_t destinationFrames;
        int64_t capacity;
        AudioBuffer source;
        int64_t start;
        uint32_t count;
        bool appended;
        int64_t framesAfter;
        std::vector<std::string> lines;
    };
    // Running out of room is a success with fewer frames: 1000 held of 1600 leaves room for 600.
    // Asking for frames the source does not hold fails and adds nothing.
    const std::vector<Case> cases{
        {"all of it", 0, 2000, ramp(1000), 0, 1000, true, 1000, {}},
        {"from inside the source", 10, 2000, ramp(1000), 250, 500, true, 510, {}},
        {"reduced to the room left", 1000, 1600, ramp(1000), 0, 1000, true, 1600,
            {"Insufficient space in buffer, reducing frame count to fit"}},
        {"a full destination takes nothing", 1600, 1600, ramp(1000), 0, 1000, true, 1600,
            {"Insufficient space in buffer, reducing frame count to fit"}},
        {"past the source's end", 0, 2000, ramp(500), 0, 1000, false, 0, {"Insufficient audio in buffer"}},
        {"before the source's start", 0, 2000, ramp(500), -1, 10, false, 0, {"Insufficient audio in buffer"}},
        {"another sample rate", 0, 2000, ramp(1000, 48000), 0, 10, false, 0, {"Format mismatch"}},
        {"no channels", 0, 2000, AudioBuffer({16000, 0}), 0, 0, false, 0, {"Failed to access float channel data"}},
    };
    for (const auto& c : cases) {
        // The row without channels needs a destination without them too, so that the two formats
        // agree.
        AudioBuffer destination = c.name == std::string("no channels") ? AudioBuffer({16000, 0})
                                                                         : AudioBuffer({16000, 1}, c.destinationFrames);
        std::vector<std::string> lines;
        testsupport::QuarlekLogLines capture(lines);
        EXPECT_EQ(appendFrames(destination, c.capacity, c.source, c.start, c.count), c.appended) << c.name;
        EXPECT_EQ(destination.frameCount(), c.framesAfter) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
        // A full destination also reports success, but has no new sample to index. For 500 frames
        // from 250, the first new value is 250 and the last 749.
        if (c.appended && c.framesAfter > c.destinationFrames) {
            EXPECT_EQ(destination.channel(0)[std::size_t(c.destinationFrames)], float(c.start)) << c.name;
            EXPECT_EQ(destination.channel(0).back(), float(c.start + (c.framesAfter - c.destinationFrames) - 1)) << c.name;
        }
    }
}

TEST(AudioBufferAppending, EveryChannelIsCopied)
{
    const auto source = AudioBuffer::fromChannels(16000, {{1, 2, 3}, {-1, -2, -3}});
    AudioBuffer destination({16000, 2});
    ASSERT_TRUE(appendFrames(destination, 10, source, 1, 2));
    EXPECT_EQ(std::vector<float>(destination.channel(0).begin(), destination.channel(0).end()), (std::vector<float>{2, 3}));
    EXPECT_EQ(std::vector<float>(destination.channel(1).begin(), destination.channel(1).end()), (std::vector<float>{-2, -3}));
}
