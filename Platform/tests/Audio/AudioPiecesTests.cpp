/*
 * Checks the loading of a file in pieces that several threads convert side by side. cut() divides
 * a time range into pieces, each with its source frames and the place of its samples in the
 * result; convert() reads and converts them and hands the blocks to a sink, which copies them to
 * their places. Converting one piece after another on one open file is the yardstick for samples
 * and for which error is reported. Replacing readBlock lets the tests fail, shorten or cancel a
 * load at an exact frame, and count the workers still reading.
 */
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/AudioPieces.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
namespace signals = platform::testsupport;

namespace {

const AudioFormat speech{16000, 1};

// Samples given to their places, from any thread.
struct Collected {
    // Must have its full size before the sink is used, as the sink copies into it and does not
    // enlarge it. Resizing it during a load would also move the memory under the other threads.
    std::vector<float> samples;
    // The returned function refers to this object, which must therefore outlive the load. It takes
    // no lock: blocks from different threads go to separate stretches of the vector.
    SampleSink sink()
    {
        return [this](int64_t offset, std::span<const float> block) {
            std::copy(block.begin(), block.end(), samples.begin() + offset);
        };
    }
};

// Relies on the pieces being in order without gaps, so that the last one ends the result: offset
// 320000 with 80000 samples means 400000.
int64_t totalOf(const std::vector<AudioPiece>& pieces)
{
    return pieces.empty() ? 0 : pieces.back().offset + pieces.back().samples;
}

// The pieces converted one after another on one open file, as a load that
// takes them in turn does.
std::vector<float> oneAtATime(AudioFile& file, const std::vector<AudioPiece>& pieces, const PieceConversion& how)
{
    Collected out{std::vector<float>(size_t(totalOf(pieces)))};
    for (const auto& piece : pieces)
        AudioPieces::convert(file, piece, how, out.sink());
    return out.samples;
}

// 20 s whose voice changes pitch every second over a little noise.
AudioBuffer recording(double rate, int channels)
{
    AudioBuffer audio(AudioFormat{rate, channels});
    // The pitch climbs from 200 to 903 Hz and the noise changes too, so no two seconds are alike
    // and a piece put in the wrong place shows.
    for (int second = 0; second < 20; ++second) {
        AudioBuffer part = signals::tone(200 + 37 * second, 1.0, rate, 0.3f, channels);
        const AudioBuffer hiss = signals::noise(1.0, rate, 0.05f, uint32_t(second + 1), channels);
        for (int c = 0; c < channels; ++c)
            for (size_t i = 0; i < part.channel(c).size(); ++i)
                part.channel(c)[i] += hiss.channel(c)[i];
        audio.append(part);
    }
    return audio;
}

class AudioPiecesTest : public ::testing::Test {
protected:
    testsupport::TemporaryFolder scratch;

    std::filesystem::path write(const std::string& name, const AudioBuffer& audio, AudioEncoding encoding = {})
    {
        const auto path = scratch.path() / name;
        writeAudioFile(path, audio, std::move(encoding));
        return path;
    }
};

} // namespace

TEST_F(AudioPiecesTest, SideBySideThePiecesGiveTheSamplesOfOneAtATime)
{
    // Stands in for the plain read and returns one channel. The converter must then be told that
    // its source is mono, which is why source.channelCount is changed along with it below.
    const auto mixToMono = [](AudioFile& file, int64_t frames) {
        const AudioBuffer block = file.read(frames);
        return AudioBuffer::mono(block.sampleRate(), block.mixedToMono());
    };
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool mono; // the blocks mixed before the converter
        bool roundDown;
    };
    // Two rows write stereo.wav; the second replaces it with the same signal, and both writes are
    // over before the loop opens it.
    const Case cases[] = {
        {"48 kHz float", write("float.wav", recording(48000, 1), {"pcm_f32le"}), false, false},
        {"44.1 kHz stereo, the converter mixing", write("stereo.wav", recording(44100, 2)), false, false},
        {"44.1 kHz stereo, mixed first, rounded down", write("stereo.wav", recording(44100, 2)), true, true},
        {"MP3, each piece decoded after a seek", write("lame.mp3", recording(44100, 2), {"libmp3lame", 128000}), true, false},
        {"16 kHz mono as it is", write("speech.wav", recording(16000, 1), {"pcm_f32le"}), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFile file(c.path);
        PieceConversion how{file.format(), speech, 4096, {}, c.roundDown};
        if (c.mono) {
            how.source.channelCount = 1;
            how.readBlock = mixToMono;
        }
        const auto pieces = AudioPieces::cut(file.frameCount(), 0, std::nullopt, how, 3.0);
        // 20 s in pieces of 3 s are six full ones and a last one of 2 s.
        ASSERT_EQ(pieces.size(), 7u);
        const auto expected = oneAtATime(file, pieces, how);
        // Guards against a comparison of silence with silence, which would pass without proving
        // anything.
        EXPECT_GT(signals::rms(expected), 0.1);

        // -9 lies far outside the range of the signal, so a place that no worker filled cannot
        // match the expected sample.
        Collected sideBySide{std::vector<float>(expected.size(), -9.0f)};
        EXPECT_EQ(AudioPieces::convert(file, pieces, how, 4, sideBySide.sink()), int64_t(expected.size()));
        // Compared without a tolerance: the number of threads must not change a single sample.
        EXPECT_TRUE(sideBySide.samples == expected);
    }
}

TEST_F(AudioPiecesTest, PiecesStartEveryPieceLengthFromTheRangesStart)
{
    // 48 kHz to 16 kHz makes one sample out of three frames, so a piece of 10 s is 480000 frames
    // and 160000 samples.
    const PieceConversion toSpeech{{48000, 1}, speech};
    struct Case {
        const char* name;
        int64_t length;
        double start;
        std::optional<double> end;
        // Each is start and end in source frames, then offset and count in converted samples.
        // Offsets count from the start of the range, not of the file.
        std::vector<AudioPiece> pieces;
    };
    // The range from 5.5 s starts at frame 264000 and is cut 480000 later, at 744000; the rest up
    // to 17.25 s is 84000 frames, or 28000 samples. With a start of -5 s the cuts keep their
    // distance from it: the first piece would run from -5 to 5 s and keeps frames 0 to 240000, and
    // the second starts at 5 s. The offsets still begin at 0 with the first frame that exists.
    const Case cases[] = {
        {"the whole file", 1200000, 0, std::nullopt,
            {{0, 480000, 0, 160000}, {480000, 960000, 160000, 160000}, {960000, 1200000, 320000, 80000}}},
        {"a range across a cut", 1200000, 5.5, 17.25, {{264000, 744000, 0, 160000}, {744000, 828000, 160000, 28000}}},
        {"its last frame, which seconds lose", 960003, 0, std::nullopt,
            {{0, 480000, 0, 160000}, {480000, 960000, 160000, 160000}, {960000, 960003, 320000, 1}}},
        {"a start before the file", 1200000, -5, 8, {{0, 240000, 0, 80000}, {240000, 384000, 80000, 48000}}},
        {"nothing past the end", 1200000, 30, 40, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = AudioPieces::cut(c.length, c.start, c.end, toSpeech, 10.0);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].start, c.pieces[i].start) << i;
            EXPECT_EQ(pieces[i].end, c.pieces[i].end) << i;
            EXPECT_EQ(pieces[i].offset, c.pieces[i].offset) << i;
            EXPECT_EQ(pieces[i].samples, c.pieces[i].samples) << i;
        }
    }

    // Far before the file, only the pieces that reach it are cut.
    const auto far = AudioPieces::cut(1200000, -1e30, std::nullopt, toSpeech, 10.0);
    ASSERT_FALSE(far.empty());
    // The file's 25 s hold 2.5 piece lengths, and depending on where the cuts fall they touch
    // three or four pieces. Stepping from the start given would take some 1e29 steps, and that
    // start in frames does not fit an integer.
    EXPECT_LE(far.size(), 4u);
    EXPECT_EQ(far.front().start, 0);
    for (size_t i = 1; i < far.size(); ++i)
        EXPECT_EQ(far[i].start, far[i - 1].end);
    EXPECT_EQ(far.back().end, 1200000);
    EXPECT_THROW(AudioPieces::cut(1200000, 0, std::nan(""), toSpeech), std::invalid_argument);
}

TEST_F(AudioPiecesTest, TheFirstFailureInTheFilesOrderIsReportedOnceEveryWorkerStopped)
{
    // Counted from 0, piece 2 covers 6 s to 9 s and piece 5 starts at 15 s; the positions tested
    // below follow from this.
    const auto path = write("float.wav", recording(48000, 1), {"pcm_f32le"});
    // With one thread the same code must report the same failure, though piece 5 is then not
    // reached.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        AudioFile file(path);
        std::atomic<int> reading{0};
        std::atomic<bool> laterFailed{false};
        // Piece 5 fails at its first block; piece 2 at its last, which side
        // by side waits for piece 5's failure: piece 2's is still the one
        // reported, as one piece after another would report it.
        PieceConversion how{file.format(), speech, 4096, {}, false};
        how.readBlock = [&](AudioFile& from, int64_t frames) {
            ++reading;
            // Taken before the read, which moves the position on.
            const int64_t position = from.position();
            AudioBuffer block = from.read(frames);
            // Counted down before either throw, so a failing block does not count as one still
            // being read.
            --reading;
            // True for the last block of piece 2, because a block is cut off at the end of its
            // piece: 144000 frames are 35 blocks of 4096 and one of 640.
            if (position + frames == 9 * 48000) {
                // A bound only so that a team busy elsewhere (the pieces then
                // run in turn) cannot hang the test; nothing depends on it.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (threads > 1 && !laterFailed.load() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::yield();
                throw std::runtime_error("piece 2");
            }
            if (position == 15 * 48000) {
                // Set before the throw, as it is what the worker on piece 2 is waiting for.
                laterFailed = true;
                throw std::runtime_error("piece 5");
            }
            return block;
        };
        const auto pieces = AudioPieces::cut(file.frameCount(), 0, std::nullopt, how, 3.0);
        Collected out{std::vector<float>(size_t(totalOf(pieces)))};
        try {
            AudioPieces::convert(file, pieces, how, threads, out.sink());
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "piece 2");
        }
        // convert must not return, even by an exception, before its workers have stopped:
        // readBlock refers to local variables of this loop, which are about to go.
        EXPECT_EQ(reading.load(), 0);
    }
}

TEST_F(AudioPiecesTest, APieceEndingEarlyInTheMiddleOfTheFileIsAFailureNotAGap)
{
    // The file seems to end inside piece 2 of 7 while the pieces after it
    // still read: their samples would stand after a hole.
    const auto path = write("float.wav", recording(48000, 1), {"pcm_f32le"});
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        AudioFile file(path);
        PieceConversion how{file.format(), speech, 4096, {}, false};
        how.readBlock = [](AudioFile& from, int64_t frames) {
            const int64_t position = from.position();
            // An empty block is how a read reports the end of the file. Piece 2 thus breaks off
            // after about 1 s of its 3, while piece 3 starts at exactly 9 s and reads normally.
            return position >= 7 * 48000 && position < 9 * 48000 ? AudioBuffer(from.format()) : from.read(frames);
        };
        const auto pieces = AudioPieces::cut(file.frameCount(), 0, std::nullopt, how, 3.0);
        ASSERT_EQ(pieces.size(), 7u);
        Collected out{std::vector<float>(size_t(totalOf(pieces)))};
        try {
            AudioPieces::convert(file, pieces, how, threads, out.sink());
            ADD_FAILURE() << "a load with a gap reported as whole";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "The audio file changed while it was read");
        }
    }
}

TEST_F(AudioPiecesTest, CancellationStopsEveryWorker)
{
    const auto path = write("float.wav", recording(48000, 1), {"pcm_f32le"});
    constexpr int threads = 4;
    std::atomic<bool> cancelled{false};
    // Declared outside the task so that they can be examined after it has ended.
    std::atomic<int> blocks{0}, afterCancel{0}, reading{0};
    Task task([&] {
        AudioFile file(path);
        PieceConversion how{file.format(), speech, 4096, {}, false};
        how.readBlock = [&](AudioFile& from, int64_t frames) {
            ++reading;
            ++blocks;
            // Tested before this call may cancel the load itself, so the cancelling block is not
            // counted. That leaves the other threads - 1 workers, with at most one block each.
            if (cancelled.load())
                ++afterCancel;
            // The first block of the second piece cancels the load.
            if (from.position() == 3 * 48000) {
                // Runs on whichever thread reads this block, so it also needs the load's token to
                // be current on the workers. Cancelling comes before the flag is set: a block
                // counted as late began when the cancellation was already in force.
                currentCancellationToken().cancel();
                cancelled = true;
            }
            AudioBuffer block = from.read(frames);
            --reading;
            return block;
        };
        const auto pieces = AudioPieces::cut(file.frameCount(), 0, std::nullopt, how, 3.0);
        Collected out{std::vector<float>(size_t(totalOf(pieces)))};
        AudioPieces::convert(file, pieces, how, threads, out.sink());
    });
    // The exception thrown inside the task comes out of wait(). The next check makes sure that the
    // intended block was reached.
    EXPECT_THROW(task.wait(), CancellationError);
    EXPECT_TRUE(cancelled.load());
    EXPECT_EQ(reading.load(), 0) << "no worker reads on after the load returned";
    // A worker past its check when the cancel came reads one block more.
    EXPECT_LE(afterCancel.load(), threads - 1);
    // The 240 are six pieces of 36 blocks and a last one of 24. Fewer than half may be read, so a
    // load that runs to its end and then reports the cancellation fails here.
    EXPECT_LT(blocks.load(), 120) << "of the file's 240";
}
