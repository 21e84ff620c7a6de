/*
 * Cuts incoming sample blocks into fixed-size, possibly overlapping chunks and checks what
 * AudioStream hands out, either to a callback during write or to a caller polling readChunk. Most
 * tests write samples numbered in sequence, so the first and last value of a chunk show which part
 * of the input it covers, and the start time is checked against the same position. They cover
 * startup and skipping, timed blocks, a throwing listener, two threads and conversion from another
 * format.
 */
#include "ZerrantAudio/Audio/AudioStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <stdexcept>
#include <thread>

using namespace zerrant;
using Strategy = AudioStreamChunkingStrategy;
using Startup = AudioStreamStartupStrategy;

namespace {

// Samples numbered from `first`: each sample tells where it came from.
std::vector<float> numbered(int64_t first, int64_t count)
{
    // Float holds whole numbers exactly up to 16777216. The largest number used here is 319999, so
    // the values can be compared for equality.
    std::vector<float> samples(static_cast<size_t>(count));
    std::iota(samples.begin(), samples.end(), static_cast<float>(first));
    return samples;
}

struct Collected {
    std::vector<AudioStream::Chunk> chunks;
    // The callback captures this object by address, so the object must stay in place and alive for
    // as long as the stream may call it.
    AudioStream::Callback callback()
    {
        return [this](std::vector<float> chunk, double time) { chunks.push_back({std::move(chunk), time}); };
    }
};

} // namespace

TEST(AudioStream, StartupStrategiesWithFixedSkip)
{
    struct Case {
        Startup startup;
        // Per chunk: (size, start time, first sample value, or −1 for leading silence).
        std::vector<std::tuple<size_t, double, float>> expected;
    };
    const Case cases[] = {
        {Startup::waitForFullChunk, {{16000, 10.0, 1}, {16000, 10.5, 8001}, {16000, 11.0, 16001}}},
        {Startup::startSilent, {{16000, 9.5, -1}, {16000, 10.0, 1}, {16000, 10.5, 8001}, {16000, 11.0, 16001}}},
        {Startup::rampUpChunkSize, {{8000, 10.0, 1}, {16000, 10.0, 1}, {16000, 10.5, 8001}, {16000, 11.0, 16001}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.startup));
        // At 16 kHz a chunk is 16000 samples and a skip 8000. With no capacity given, the buffer
        // holds one chunk plus one skip, 24000, and consecutive chunks share 16000 - 8000 = 8000
        // samples.
        AudioStream stream(1.0, 0.5, 10.0, Strategy::useFixedSkip, c.startup, 16000);
        EXPECT_EQ(stream.chunkSize(), 16000);
        EXPECT_EQ(stream.skipSize(), 8000);
        EXPECT_EQ(stream.capacity(), 24000);
        EXPECT_EQ(stream.overlapSize(), 8000);
        Collected collected;
        stream.setCallback(collected.callback());
        // Four blocks make 32000 samples, enough for (32000 - 16000) / 8000 + 1 = 3 full chunks;
        // two of the strategies add one at the start. Numbering begins at 1 so that no real sample
        // looks like silence.
        for (int64_t block = 0; block < 4; ++block)
            stream.write(numbered(1 + 8000 * block, 8000));
        ASSERT_EQ(collected.chunks.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const auto& [size, time, first] = c.expected[i];
            const auto& chunk = collected.chunks[i];
            EXPECT_EQ(chunk.samples.size(), size) << i;
            EXPECT_DOUBLE_EQ(chunk.startTime, time) << i;
            // The silent start is half a chunk long, so the first real sample is at index 8000 and
            // the chunk begins 0.5 s before the stream's start time.
            if (first < 0) {
                EXPECT_EQ(chunk.samples[7999], 0.0f);
                EXPECT_EQ(chunk.samples[8000], 1.0f);
            } else {
                EXPECT_EQ(chunk.samples.front(), first) << i;
                EXPECT_EQ(chunk.samples.back(), first + static_cast<float>(size) - 1) << i;
            }
        }
    }
}

TEST(AudioStream, InvalidSettings)
{
    struct Case {
        double duration;
        std::optional<double> skip;
        std::optional<double> capacity;
        AudioStreamErrorKind kind;
    };
    // 0.00001 s at 16 kHz is 0.16 of a sample, too short for a chunk or a skip. A skip of 1.5 s
    // would pass over audio between 1 s chunks, and a 0.9 s buffer could never hold one.
    const Case cases[] = {
        {0.00001, std::nullopt, std::nullopt, AudioStreamErrorKind::invalidChunkDuration},
        {1.0, 1.5, std::nullopt, AudioStreamErrorKind::invalidChunkSkip},
        {1.0, 0.00001, std::nullopt, AudioStreamErrorKind::invalidChunkSkip},
        {1.0, 0.5, 0.9, AudioStreamErrorKind::bufferTooSmall},
    };
    for (const auto& c : cases) {
        try {
            AudioStream(c.duration, c.skip, 0, Strategy::useFixedSkip, Startup::waitForFullChunk, 16000, c.capacity);
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << c.duration << " was accepted";
        } catch (const AudioStreamError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}

TEST(AudioStream, TimedBlocksFillGapsAndOverwriteOverlaps)
{
    AudioStream stream(1.0, 1.0, 0, Strategy::useFixedSkip, Startup::waitForFullChunk, 16000, 2.0);
    // The time passed with a block is that of its end: 4000 / 16000 = 0.25. The next block would
    // end at 0.5 but claims 0.6, so the gap before it is filled. The third starts at sample 9600,
    // hence its numbering from 9601.
    stream.write(numbered(1, 4000), 0.25);   // on time
    stream.write(numbered(4001, 4000), 0.6); // ends 0.1 s late: 1600 zeros first
    stream.write(numbered(9601, 6400), 1.0); // on time again
    auto chunk = stream.readChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->samples[3999], 4000.0f);
    EXPECT_EQ(chunk->samples[4000], 0.0f);
    EXPECT_EQ(chunk->samples[5599], 0.0f);
    EXPECT_EQ(chunk->samples[5600], 4001.0f);
    EXPECT_EQ(chunk->samples[15999], 16000.0f);
    EXPECT_FALSE(stream.readChunk());

    // A block that ends 1000 samples early overwrites the last 1000 buffered.
    AudioStream overlap(1.0, 1.0, 0, Strategy::useFixedSkip, Startup::waitForFullChunk, 16000, 2.0);
    // 10000 samples end at 0.625 s. The next block ends at sample 16000 and is 7000 long, so it
    // starts at 9000 and replaces indices 9000 to 9999, leaving exactly one full chunk.
    overlap.write(numbered(1, 10000), 0.625);
    overlap.write(std::vector<float>(7000, -1.0f), 1.0);
    chunk = overlap.readChunk();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->samples[8999], 9000.0f);
    EXPECT_EQ(chunk->samples[9000], -1.0f);
    EXPECT_DOUBLE_EQ(chunk->startTime, 0.0);
}

TEST(AudioStream, MostRecentKeepsOnlyTheLatestChunk)
{
    AudioStream stream(1.0, 0.5, 2.0, Strategy::useMostRecent, Startup::waitForFullChunk, 16000);
    Collected collected;
    stream.setCallback(collected.callback());
    // All five seconds arrive in one write, yet only the last full chunk, samples 64000 to 79999,
    // is delivered.
    stream.write(numbered(0, 5 * 16000));
    ASSERT_EQ(collected.chunks.size(), 1u);
    EXPECT_EQ(collected.chunks[0].samples.front(), 4.0f * 16000);
    EXPECT_EQ(collected.chunks[0].samples.back(), 5.0f * 16000 - 1);
    // Passed-over samples still advance the clock: 2.0 + 64000 / 16000 = 6.0.
    EXPECT_DOUBLE_EQ(collected.chunks[0].startTime, 6.0);
    // The overlap stays: 8000 more samples make the next chunk.
    stream.write(numbered(5 * 16000, 8000));
    ASSERT_EQ(collected.chunks.size(), 2u);
    EXPECT_EQ(collected.chunks[1].samples.front(), 4.5f * 16000);
    EXPECT_DOUBLE_EQ(collected.chunks[1].startTime, 6.5);
}

TEST(AudioStream, AThrowingCallbackLosesOnlyItsChunk)
{
    AudioStream stream(0.5, 0.5, 0, Strategy::useFixedSkip, Startup::waitForFullChunk, 16000, 2.0);
    int calls = 0;
    stream.setCallback([&](std::vector<float>, double) {
        ++calls;
        throw std::runtime_error("listener failed");
    });
    // The block holds two chunks. The exception leaves write during the first delivery, by which
    // time that chunk has been taken from the buffer, while the second is still there for
    // readChunk.
    EXPECT_THROW(stream.write(numbered(0, 16000)), std::runtime_error);
    EXPECT_EQ(calls, 1);
    stream.removeCallback();
    auto second = stream.readChunk();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->samples.front(), 8000.0f);
    EXPECT_FALSE(stream.readChunk());
}

TEST(AudioStream, AWriterAndAPollerOnTwoThreadsTakeEveryChunkOnce)
{
    // Room for everything: a full buffer would drop samples the poller has not reached.
    AudioStream stream(0.1, 0.05, 0, Strategy::useFixedSkip, Startup::waitForFullChunk, 16000, 25.0);
    const int64_t blocks = 2000;
    std::atomic<bool> done{false};
    std::vector<AudioStream::Chunk> polled;
    std::thread poller([&] {
        for (;;) {
            // The flag is read before draining. Read afterwards, it could miss a chunk written
            // between the last failed readChunk and the store to done; this way one full drain
            // always follows the last write.
            const bool finished = done.load();
            while (auto chunk = stream.readChunk())
                polled.push_back(std::move(*chunk));
            if (finished)
                return;
            std::this_thread::yield();
        }
    });
    for (int64_t block = 0; block < blocks; ++block)
        stream.write(numbered(block * 160, 160));
    done = true;
    poller.join();

    // 320 000 samples in chunks of 1600 every 800: (320000 − 1600) / 800 + 1 chunks, in order.
    ASSERT_EQ(polled.size(), static_cast<size_t>((blocks * 160 - 1600) / 800 + 1));
    // The poller has been joined, so its vector can be read here without a lock.
    for (size_t i = 0; i < polled.size(); ++i) {
        ASSERT_EQ(polled[i].samples.front(), static_cast<float>(800 * i)) << i;
        ASSERT_NEAR(polled[i].startTime, 0.05 * static_cast<double>(i), 1e-9) << i;
    }
}

TEST(AudioStream, BuffersAreConvertedToTheStreamRate)
{
    AudioStream stream(0.5, std::nullopt, 0, Strategy::useFixedSkip, Startup::waitForFullChunk, 16000);
    const auto stereo = platform::AudioBuffer::fromChannels(48000, {std::vector<float>(48000, 0.25f), std::vector<float>(48000, 0.25f)});
    // One second of 48 kHz stereo becomes 16000 mono samples, enough for two chunks of 8000, so
    // the second poll succeeds too. The level is checked mid-chunk, away from the resampler's
    // edges.
    stream.write(stereo);
    auto first = stream.readChunk();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->samples.size(), 8000u);
    EXPECT_NEAR(first->samples[4000], 0.25f, 1e-3);
    EXPECT_TRUE(stream.readChunk());
}
