/*
 * Tests loading, channel reduction, resampling and energy measurement against generated signals
 * whose length, pitch and peak are known. File tests write a signal into a scratch folder, load it
 * through AudioProcessor and compare sample counts, tone strength or exact bits with the expected
 * ones. Long recordings are also loaded by a second route, such as piece by piece or as a sample
 * source, and the two results must agree. Log lines are captured as well, since they show how
 * often a conversion ran and which branch was taken. The remaining tests work on buffers in memory
 * and need no files.
 */
#include "Quarlek/Audio/AudioProcessor.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/Testing/QuarlekLogLines.h"
#include "Quarlek/VAD/AudioEnergy.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileError.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Audio/Testing/SamplePlaceRows.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

using namespace quarlek;
using platform::AudioBuffer;
namespace signals = platform::testsupport;

namespace {

// Gives each file test its own scratch folder and log capture. The line vector is declared before
// the capture that fills it, so it is constructed first and destroyed last.
class AudioProcessorTest : public ::testing::Test {
protected:
    platform::TemporaryFolder scratch;

    // 44.1 kHz stereo: 440 Hz at peak 0.3 on the left, 1 kHz at peak 0.6 on the right.
    static AudioBuffer stereoTones(double seconds)
    {
        return signals::stereo(signals::tone(440, seconds, 44100, 0.3f), signals::tone(1000, seconds, 44100, 0.6f));
    }

    // Encodes the audio under the given name in the scratch folder and returns the path; without
    // an encoding argument the default-constructed one is used.
    std::filesystem::path write(const std::string& name, const AudioBuffer& audio, platform::AudioEncoding encoding = {})
    {
        const auto path = scratch / name;
        platform::writeAudioFile(path, audio, std::move(encoding));
        return path;
    }

    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture{lines};

    // Matches the beginning of a line only, so an expectation can leave out a changing tail such
    // as the memory figure.
    bool logged(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.find(text) == 0; });
    }
};

// Runs the action and returns the message of the WhisperError it throws, after checking the kind.
// If nothing is thrown it records a failure and returns an empty string; an exception of another
// type passes through to the test.
template <typename Action>
std::string whisperFailure(Action action, WhisperErrorKind kind)
{
    try {
        action();
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), kind);
        return error.what();
    }
    ADD_FAILURE() << "no WhisperError";
    return {};
}

} // namespace

TEST_F(AudioProcessorTest, StereoFilesInEveryFormatLoadAsSixteenKilohertzMono)
{
    const auto audio = stereoTones(3.0);
    struct Case {
        const char* name;
        platform::AudioEncoding encoding;
    };
    const Case cases[] = {
        {"tones.wav", {}},
        {"tones.mp3", {"libmp3lame", 192000}},
        {"tones.m4a", {"aac", 192000}},
    };
    for (const auto& c : cases) {
        const auto path = write(c.name, audio, c.encoding);
        const auto samples = AudioProcessor::loadAudioAsFloatArray(path, AudioInputConfig::SumChannels{});
        // 16000 a second of what the file decodes to (AAC keeps some of its priming).
        platform::AudioFile file(path);
        // For the WAV file this is 132300 * 16000 / 44100 = 48000. The expected count comes from
        // the decoded length because lossy formats may not return exactly the frames that were
        // written.
        EXPECT_EQ(samples.size(), std::size_t(file.frameCount() * 16000 / 44100)) << c.name;
        EXPECT_NEAR(double(samples.size()), 48000.0, 1200.0) << c.name;
        // Both tones are in the mix; the louder channel's peak is kept.
        const std::span<const float> middle(samples.data() + 8000, 32000);
        EXPECT_GT(signals::toneAmplitude(middle, 16000, 440), 0.1) << c.name;
        EXPECT_GT(signals::toneAmplitude(middle, 16000, 1000), 0.2) << c.name;
        EXPECT_NEAR(signals::peak(middle), 0.6, 0.06) << c.name;

        // Channel indexes start at 0, so 1 is the right channel. Its 1 kHz tone must keep its full
        // 0.6, while the left channel's 440 Hz must be practically absent.
        const auto right = AudioProcessor::loadAudioAsFloatArray(path, AudioInputConfig::SpecificChannel{1});
        EXPECT_NEAR(signals::toneAmplitude(std::span<const float>(right.data() + 8000, 32000), 16000, 1000), 0.6, 0.05)
            << c.name;
        EXPECT_LT(signals::toneAmplitude(std::span<const float>(right.data() + 8000, 32000), 16000, 440), 0.02)
            << c.name;
    }
}

TEST_F(AudioProcessorTest, RangesLoadExactly)
{
    const auto path = write("long.wav", stereoTones(25.0));
    struct Case {
        std::optional<double> start, end;
        std::size_t samples;
    };
    // Counts are seconds times 16000 after clipping to the 25 s file: 20 to 40 leaves 5 s, or
    // 80000 samples, and a range starting at 30 leaves none. A missing start means the beginning
    // and a missing end the end of the file.
    const Case cases[] = {
        {10.0, 20.0, 160000},
        {20.0, 40.0, 80000}, // ends at the file's end
        {std::nullopt, 1.5, 24000},
        {24.5, std::nullopt, 8000},
        {30.0, 40.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioProcessor::loadAudioAsFloatArray(path, AudioInputConfig::SumChannels{}, c.start, c.end).size(),
            c.samples)
            << c.start.value_or(-1) << " " << c.end.value_or(-1);

    platform::AudioFile file(path);
    const auto buffer = AudioProcessor::loadAudio(file, AudioInputConfig::SumChannels{}, 10.0, 20.0);
    EXPECT_EQ(buffer.format(), platform::AudioFormat::speech());
    EXPECT_EQ(buffer.frameCount(), 160000);
    // The position counts frames at the file's own rate, so 20 s is 882000 of the 1102500 frames.
    EXPECT_EQ(file.position(), 20 * 44100) << "the read stops at the end of the range";
    EXPECT_TRUE(logged("Resampling 10.00 seconds of audio"));
    EXPECT_TRUE(logged("Resampling 10.00s - 20.00s"));
    EXPECT_TRUE(logged("Audio source details - Sample Rate: 44100.0 Hz, Channel Count: 2, Frame Length: 1102500, "
                       "Duration: 25.0s"));
    EXPECT_TRUE(logged("Audio buffer details - Sample Rate: 16000.0 Hz, Channel Count: 1, Frame Length: 160000"));
    EXPECT_TRUE(logged("After loadAudio function - Memory usage: "));
}

TEST_F(AudioProcessorTest, SmallReadsJoinWithoutSeams)
{
    const auto path = write("tone.wav", signals::tone(1000, 2.0, 44100, 0.5f));
    platform::AudioFile file(path);
    // 4410 frames are 0.1 s at 44.1 kHz, so the 2 s tone is spread over twenty reads. A resampler
    // restarted at each read would leave a disturbance at the joins.
    const auto chunked = AudioProcessor::loadAudio(file, AudioInputConfig::SumChannels{}, std::nullopt, std::nullopt,
        4410);
    ASSERT_EQ(chunked.frameCount(), 32000);
    const auto samples = chunked.channel(0);
    double worst = 0;
    // Compares with the ideal sine at 16 kHz, leaving out 800 samples, or 50 ms, at each end where
    // the resampler has no neighbouring input.
    for (int64_t i = 800; i < 31200; ++i)
        worst = std::max(worst, std::fabs(samples[i] - 0.5 * std::sin(2 * std::numbers::pi * 1000 * i / 16000.0)));
    EXPECT_LT(worst, 0.01);
}

TEST_F(AudioProcessorTest, SixteenKilohertzMonoIsReadWithoutConversion)
{
    auto audio = signals::noise(2.0, 16000, 0.4f);
    // 32-bit float PCM stores the samples unchanged, which is what allows the exact comparison
    // below.
    const auto path = write("speech.wav", audio, {"pcm_f32le"});
    // Channel 3 does not exist in a mono file; the single channel is expected all the same. The
    // range from 0.5 to 1.0 s starts at sample 8000 and holds 8000 samples.
    const auto samples = AudioProcessor::loadAudioAsFloatArray(path, AudioInputConfig::SpecificChannel{3}, 0.5, 1.0);
    ASSERT_EQ(samples.size(), 8000u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), audio.channel(0).begin() + 8000));
    // The absence of the log line shows that the audio did not go through the resampler.
    EXPECT_FALSE(logged("Resampling"));
}

TEST_F(AudioProcessorTest, LongFilesJoinTheirPiecesWithoutGapsOrRepeats)
{
    // 610 s at 8 kHz: two pieces, the second of 10 s. A 1 kHz tone shows any
    // dropped or repeated sample as a phase jump at the joint.
    const auto path = write("meeting.wav", signals::tone(1000, 610.0, 8000, 0.5f));
    const auto samples = AudioProcessor::loadAudioAsFloatArray(path, AudioInputConfig::SumChannels{});
    ASSERT_EQ(samples.size(), 9760000u);
    // The pieces are converted at once and told of once.
    const auto count = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) == 0; });
    };
    EXPECT_EQ(count("Resampling "), 1);
    EXPECT_TRUE(logged("Resampling 610.00 seconds of audio"));
    EXPECT_EQ(count("Audio source details"), 1);
    EXPECT_TRUE(logged("Audio buffer details - Sample Rate: 16000.0 Hz, Channel Count: 1, Frame Length: 9760000,"));
    EXPECT_EQ(count("After loadAudio function"), 1);
    // The first piece is 600 s long, so the joint lies at 600 * 16000 samples.
    const int64_t joint = 9600000;
    double worst = 0;
    for (int64_t i = joint - 2000; i < joint + 2000; ++i) {
        if (std::llabs(i - joint) < 400)
            continue; // each piece's resampler starts and ends on its own
        // One lost sample would shift the 16-sample period by 22.5 degrees and cause an error of
        // up to about 0.2, ten times the limit.
        worst = std::max(worst, std::fabs(samples[i] - 0.5 * std::sin(2 * std::numbers::pi * 1000 * i / 16000.0)));
    }
    EXPECT_LT(worst, 0.02);
}

TEST_F(AudioProcessorTest, TheSampleSourceHoldsTheArraysSamplesBitForBit)
{
    // The disk-backed samples a file's transcription reads its windows from
    // are the array's, piece cuts and all, so a transcription is the same
    // either way; the temporary file is unlinked from the start.
    platform::TemporaryFolder temporary;
    // Redirecting TMPDIR into a folder of the test's own makes its emptiness a reliable sign that
    // no file was left. The folder is declared first, so the variable is restored before the
    // folder goes away.
    const platform::testsupport::ScopedEnvironment tmp("TMPDIR", temporary.path().string());
    // 610 s at 8 kHz, a different tone on each channel: two pieces.
    const auto meeting = write("meeting.wav",
        signals::stereo(signals::tone(440, 610.0, 8000, 0.3f), signals::noise(610.0, 8000, 0.4f)));
    const auto tones = write("tones.m4a", stereoTones(3.0), {"aac", 192000});
    const auto speech = write("speech.wav", signals::noise(2.0, 16000, 0.4f), {"pcm_f32le"});
    struct Case {
        const char* name;
        std::filesystem::path path;
        AudioInputConfig::ChannelMode mode;
        std::optional<double> start, end;
        int64_t samples;
    };
    // The range across the cut lasts 601.75 s, which is 9628000 samples. A count of -1 skips the
    // fixed length for the lossy file, whose decoded length is not known in advance; it is still
    // compared with the array.
    const Case cases[] = {
        {"two pieces mixed", meeting, AudioInputConfig::SumChannels{}, 0.0, std::nullopt, 9760000},
        {"two pieces, the right channel", meeting, AudioInputConfig::SpecificChannel{1}, 0.0, std::nullopt, 9760000},
        {"a range across the pieces' cut", meeting, AudioInputConfig::SumChannels{std::vector<int64_t>{0, 1}}, 5.5, 607.25, 9628000},
        {"lossy stereo", tones, AudioInputConfig::SumChannels{}, 0.0, std::nullopt, -1},
        {"already 16 kHz mono", speech, AudioInputConfig::SpecificChannel{0}, 0.5, std::nullopt, 24000},
        {"past the end", speech, AudioInputConfig::SumChannels{}, 3.0, 4.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto array = AudioProcessor::loadAudioAsFloatArray(c.path, c.mode, c.start, c.end);
        const auto source = AudioProcessor::loadAudioAsSampleSource(c.path, c.mode, c.start, c.end);
        EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
        if (c.samples >= 0)
            EXPECT_EQ(int64_t(array.size()), c.samples);
        ASSERT_EQ(source.sampleCount(), int64_t(array.size()));
        // Read as the windows are: 30 s at a time from uneven seeks.
        std::vector<float> window(480000);
        // Stepping one sample less than the window makes neighbouring windows share a sample and
        // puts the seeks at uneven offsets. The last window is shortened to what remains, and an
        // empty source skips the loop.
        for (int64_t seek = 0; seek < source.sampleCount(); seek += 479999) {
            const int64_t count = std::min<int64_t>(480000, source.sampleCount() - seek);
            source.copySamples(window.data(), seek, count);
            // Comparing bytes rather than values also tells 0.0 from -0.0, so this is stricter
            // than comparing floats.
            ASSERT_EQ(std::memcmp(window.data(), array.data() + seek, size_t(count) * sizeof(float)), 0) << seek;
        }
    }

    const auto missing = scratch / "missing.wav";
    EXPECT_EQ(whisperFailure([&] { AudioProcessor::loadAudioAsSampleSource(missing, AudioInputConfig::SumChannels{}); },
                  WhisperErrorKind::loadAudioFailed),
        "Resource path does not exist " + missing.string());
    const auto corrupt = scratch / "notes.mp3";
    // Plain text behind an audio extension gets past the existence check and fails in the decoder,
    // hence the different exception type from the missing file.
    std::ofstream(corrupt) << "These are meeting notes, not audio.\n";
    EXPECT_THROW(AudioProcessor::loadAudioAsSampleSource(corrupt, AudioInputConfig::SumChannels{}), platform::AudioFileError);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path())) << "a failed load leaves no file";
}

TEST_F(AudioProcessorTest, TheSamplesGoToTheTemporaryFolderElseTheCacheFolderElseMemoryConvertedOnce)
{
    // 3 s at 16 kHz: 192 kB of samples.
    const auto path = write("tones.wav", stereoTones(3.0));
    // The reference is loaded before the environment variables change, so the rows below affect
    // only where the sample source keeps its data.
    const auto expected = AudioProcessor::loadAudioAsFloatArray(path, AudioInputConfig::SumChannels{});
    ASSERT_EQ(expected.size(), 48000u);
    platform::TemporaryFolder places;
    for (const auto& row : platform::testsupport::samplePlaceRows(places.path())) {
        const platform::testsupport::ScopedEnvironment tmp("TMPDIR", row.tmpdir.string());
        const platform::testsupport::ScopedEnvironment cache("XDG_CACHE_HOME", row.cacheHome.string());
        // Cleared for each row, so the count below belongs to this row's load. A second conversion
        // after a failed storage place would show as a second "Audio buffer" line.
        lines.clear();
        platform::testsupport::expectSamplesKeptAsTheRowSays(
            row, [&] { return AudioProcessor::loadAudioAsSampleSource(path, AudioInputConfig::SumChannels{}); }, expected);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& line) { return line.starts_with("Audio buffer"); }), 1)
            << row.name << ": converted once";
    }
}

TEST_F(AudioProcessorTest, PiecesLoadedSideBySideAreThePiecesLoadedOneAfterAnother)
{
    // 1210 s at 8 kHz, a different signal on each channel: three pieces,
    // converted at once, against the same range loaded piece by piece.
    const auto path = write("meeting.wav",
        signals::stereo(signals::tone(440, 1210.0, 8000, 0.3f), signals::noise(1210.0, 8000, 0.4f)));
    for (const AudioInputConfig::ChannelMode& mode :
        {AudioInputConfig::ChannelMode{AudioInputConfig::SumChannels{}}, AudioInputConfig::ChannelMode{AudioInputConfig::SpecificChannel{1}}}) {
        platform::AudioFile file(path);
        std::vector<float> expected;
        // With pieces of 600 s the ranges are 0 to 600, 600 to 1200 and 1200 to 1210; the minimum
        // clips the last one to the recording. Together they hold 1210 * 16000 = 19360000 samples.
        for (double start = 0; start < 1210; start += AudioProcessor::pieceSeconds) {
            const auto piece = AudioProcessor::loadAudio(file, mode, start, std::min(1210.0, start + AudioProcessor::pieceSeconds));
            expected.insert(expected.end(), piece.channel(0).begin(), piece.channel(0).end());
        }
        ASSERT_EQ(expected.size(), 19360000u);
        // Exact equality, without a tolerance: the order in which parallel pieces finish must not
        // affect a single sample.
        EXPECT_TRUE(AudioProcessor::loadAudioAsFloatArray(path, mode) == expected);
    }
}

TEST_F(AudioProcessorTest, ChannelsAreReducedChunkByChunkHoweverSmallTheReads)
{
    // 170 s at 8 kHz: a chunk of the largest read, 1323000 frames, and a
    // short one. Noise rising in level gives every block its own peak, so a
    // mix scaled by anything but its chunk's peak shows.
    const double seconds = 170, rate = 8000;
    // The factor grows from 0 to almost 1 over the recording, so the second channel is louder in
    // later blocks than in earlier ones.
    auto rising = signals::noise(seconds, rate, 0.6f, 2).takeChannels().front();
    for (std::size_t i = 0; i < rising.size(); ++i)
        rising[i] *= float(i) / float(rising.size());
    const auto channels = [&](int count) {
        std::vector<std::vector<float>> planes{signals::tone(440, seconds, rate, 0.3f).takeChannels().front(), rising,
            signals::noise(seconds, rate, 0.2f, 3).takeChannels().front()};
        // Keeps the first planes only, so the stereo file holds the same first two channels as the
        // file with three.
        planes.resize(size_t(count));
        return AudioBuffer::fromChannels(rate, std::move(planes));
    };
    const auto stereo = write("stereo.wav", channels(2));
    const auto three = write("three.wav", channels(3));
    using Sum = AudioInputConfig::SumChannels;
    struct Case {
        std::filesystem::path path;
        AudioInputConfig::ChannelMode mode;
        bool defaulted;
    };
    // The index lists cover a repeated channel, a list mixing valid and absent channels, and a
    // list with no valid channel. Only the last falls back to the first channel and logs it.
    const Case cases[] = {
        {stereo, Sum{}, false},
        {stereo, Sum{std::vector<int64_t>{1, 0, 1}}, false},
        {stereo, AudioInputConfig::SpecificChannel{1}, false},
        {three, Sum{}, false},
        {three, Sum{std::vector<int64_t>{2, 5, 1}}, false},
        {three, AudioInputConfig::SpecificChannel{2}, false},
        {three, Sum{std::vector<int64_t>{7}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string() + " " + std::to_string(&c - cases));
        // What whole chunks reduced to one channel convert to.
        platform::AudioFile file(c.path);
        // One converter serves the whole file so that its state carries over from chunk to chunk.
        platform::AudioFormatConverter converter({rate, 1}, platform::AudioFormat::speech());
        AudioBuffer expected(platform::AudioFormat::speech());
        // The 1360000 frames split into a chunk of 1323000 and one of 37000, and each is reduced
        // to mono before it is resampled. An empty read ends the loop.
        for (auto chunk = file.read(1323000); !chunk.empty(); chunk = file.read(1323000))
            expected.append(converter.convert(*AudioProcessor::convertToMono(chunk, c.mode)));
        // Adds the output the converter still holds back at the end of its input, which completes
        // the 170 * 16000 = 2720000 samples.
        expected.append(converter.finish());
        ASSERT_EQ(expected.frameCount(), 2720000);

        // Building the reference calls convertToMono and can log the fallback too, so those lines
        // are dropped before the load under test.
        lines.clear();
        const auto samples = AudioProcessor::loadAudioAsFloatArray(c.path, c.mode);
        ASSERT_EQ(samples.size(), 2720000u);
        EXPECT_EQ(std::memcmp(samples.data(), expected.channel(0).data(), samples.size() * sizeof(float)), 0);
        // The fallback is expected once per load although the file spans two chunks.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "No valid channel indices provided, defaulting to first channel"),
            c.defaulted ? 1 : 0);
    }
}

TEST_F(AudioProcessorTest, ACancelledLoadEndsInCancellation)
{
    platform::TemporaryFolder temporary;
    const platform::testsupport::ScopedEnvironment tmp("TMPDIR", temporary.path().string());
    const auto path = write("tones.wav", stereoTones(2.0));
    platform::CancellationToken token;
    token.cancel();
    // Installed after the input file is written, so the cancelled token is in force only for the
    // two loads.
    const platform::ScopedCancellationToken cancelled(token);
    EXPECT_THROW(AudioProcessor::loadAudioAsFloatArray(path, AudioInputConfig::SumChannels{}), platform::CancellationError);
    EXPECT_THROW(AudioProcessor::loadAudioAsSampleSource(path, AudioInputConfig::SumChannels{}), platform::CancellationError);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path())) << "a cancelled load leaves no file";
}

TEST_F(AudioProcessorTest, MissingAndCorruptFilesFailClearly)
{
    const auto missing = scratch / "missing.wav";
    EXPECT_EQ(whisperFailure([&] { AudioProcessor::loadAudioAsFloatArray(missing, AudioInputConfig::SumChannels{}); },
                  WhisperErrorKind::loadAudioFailed),
        "Resource path does not exist " + missing.string());
    EXPECT_EQ(whisperFailure([&] { AudioProcessor::loadAudio(missing, AudioInputConfig::SumChannels{}); },
                  WhisperErrorKind::loadAudioFailed),
        "Resource path does not exist " + missing.string());

    const auto corrupt = scratch / "notes.mp3";
    std::ofstream(corrupt) << "These are meeting notes, not audio.\n";
    EXPECT_THROW(AudioProcessor::loadAudioAsFloatArray(corrupt, AudioInputConfig::SumChannels{}),
        platform::AudioFileError);

    const auto good = write("good.wav", stereoTones(1.0));
    // A batch load throws for none of its files. Each path gets a result at its own position,
    // holding either samples or the error, so the failures around the good file do not affect it.
    const auto results = AudioProcessor::loadAudio({missing, good, corrupt}, AudioInputConfig::SumChannels{});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].error);
    EXPECT_FALSE(results[1].error);
    EXPECT_EQ(results[1].samples.size(), 16000u);
    EXPECT_TRUE(results[2].error);
    EXPECT_THROW(std::rethrow_exception(results[0].error), WhisperError);
}

TEST(AudioProcessorBuffers, ConvertToMonoChoosesOrMixesChannels)
{
    const auto left = signals::tone(440, 0.1, 16000, 0.25f);
    const auto right = signals::tone(1000, 0.1, 16000, 0.5f);
    const auto stereo = signals::stereo(left, right);
    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture(lines);

    struct Case {
        AudioInputConfig::ChannelMode mode;
        const AudioBuffer* expected; // the channel taken as it is, or null for a mix
        bool logsNoValidIndex;
    };
    // Indexes that are too high or negative fall back to the left channel. For a list, the
    // fallback comes with a log line; a single wrong index is replaced without one. The list 1, 1
    // names one channel twice and must give it at its normal level.
    const Case cases[] = {
        {AudioInputConfig::SpecificChannel{1}, &right, false},
        {AudioInputConfig::SpecificChannel{5}, &left, false},
        {AudioInputConfig::SpecificChannel{-1}, &left, false},
        {AudioInputConfig::SumChannels{std::vector<int64_t>{7, 9}}, &left, true},
        {AudioInputConfig::SumChannels{std::vector<int64_t>{1, 1}}, &right, false},
        {AudioInputConfig::SumChannels{}, nullptr, false},
    };
    for (const auto& c : cases) {
        lines.clear();
        const auto mono = AudioProcessor::convertToMono(stereo, c.mode);
        ASSERT_TRUE(mono);
        ASSERT_EQ(mono->channelCount(), 1);
        if (c.expected) {
            const auto expected = c.expected->channel(0);
            const auto actual = mono->channel(0);
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(actual[i], expected[i], 1e-6) << i;
        } else {
            // The mix is scaled to the louder channel's peak of 0.5; a plain sum of the two tones
            // could reach 0.75.
            EXPECT_NEAR(signals::peak(mono->channel(0)), 0.5, 1e-6);
        }
        EXPECT_EQ(!lines.empty() && lines[0] == "No valid channel indices provided, defaulting to first channel",
            c.logsNoValidIndex);
    }
    // A mono buffer has no channel 1, yet it must come back with its full length.
    const auto single = AudioProcessor::convertToMono(left, AudioInputConfig::SpecificChannel{1});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->frameCount(), left.frameCount());
}

TEST(AudioProcessorBuffers, ResampleBufferRoundsItsCapacity)
{
    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture(lines);
    platform::AudioFormatConverter converter({44100, 1}, platform::AudioFormat::speech());
    // 1600 frames at 44.1 kHz correspond to 580.4988 frames at 16 kHz, so the capacity becomes 580
    // and the rounding is logged. A full second gives exactly 16000 and logs nothing.
    const auto odd = AudioProcessor::resampleBuffer(signals::tone(440, 1600 / 44100.0, 44100), converter);
    EXPECT_EQ(odd.frameCount(), 580);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Rounding buffer frame capacity from 580.4988", 0), 0u) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" to 580.0 to better fit new sample rate")) << lines[0];

    lines.clear();
    const auto exact = AudioProcessor::resampleBuffer(signals::tone(440, 1.0, 44100), converter);
    EXPECT_EQ(exact.frameCount(), 16000);
    EXPECT_TRUE(lines.empty());

    // Doubles the rate and turns one channel into two: 4000 frames at 8 kHz become 8000. A target
    // rate of 0 gives an empty result instead.
    const auto up = AudioProcessor::resampleAudio(signals::tone(440, 0.5, 8000), 16000, 2);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->format(), (platform::AudioFormat{16000, 2}));
    EXPECT_EQ(up->frameCount(), 8000);
    EXPECT_FALSE(AudioProcessor::resampleAudio(signals::tone(440, 0.5, 8000), 0, 1));
}

TEST(AudioProcessorBuffers, BufferToArrayLeavesTheFirstChannelSilent)
{
    // The buffer has 3200 frames, so chunks of 1024 and of 7 both end in a partial one. A chunk
    // size of 0 must still return the complete channel.
    for (int64_t chunkSize : {1024, 7, 0}) {
        auto buffer = signals::stereo(signals::noise(0.2, 16000), signals::noise(0.2, 16000, 0.3f, 2));
        // Copied first, because the conversion overwrites the first channel with zeros; the second
        // channel must stay as it was.
        const std::vector<float> original(buffer.channel(0).begin(), buffer.channel(0).end());
        const std::vector<float> second(buffer.channel(1).begin(), buffer.channel(1).end());
        EXPECT_EQ(AudioProcessor::convertBufferToArray(buffer, chunkSize), original);
        EXPECT_EQ(signals::peak(buffer.channel(0)), 0.0);
        EXPECT_TRUE(std::equal(second.begin(), second.end(), buffer.channel(1).begin()));
    }
    AudioBuffer empty;
    EXPECT_TRUE(AudioProcessor::convertBufferToArray(empty).empty());
}

TEST(AudioProcessorBuffers, PadOrTrimCutsOneModelWindow)
{
    std::vector<float> samples(100);
    // Sample i holds i + 1, so no real sample is 0 and padding can be told from audio. Starting at
    // 50, the first value is 51, the last real one is 100 at index 49, and zeros follow.
    for (int i = 0; i < 100; ++i)
        samples[i] = float(i + 1);
    const auto whole = AudioProcessor::padOrTrimAudio(samples, 0, 480000);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->shape(), std::vector<int64_t>{480000});
    EXPECT_EQ(whole->value(0), 1);
    EXPECT_EQ(whole->value(99), 100);
    EXPECT_EQ(whole->value(100), 0);
    EXPECT_EQ(whole->value(479999), 0);
    const auto tail = AudioProcessor::padOrTrimAudio(samples, 50, 480000);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->value(0), 51);
    EXPECT_EQ(tail->value(49), 100);
    EXPECT_EQ(tail->value(50), 0);
    const auto cut = AudioProcessor::padOrTrimAudio(samples, 10, 5);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->toVector<float>(), (std::vector<float>{11, 12, 13, 14, 15}));

    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture(lines);
    // The start must lie inside the samples: 100 is one past the last index and is refused just
    // like -1, each with its own log line.
    EXPECT_FALSE(AudioProcessor::padOrTrimAudio(samples, 100, 480000));
    EXPECT_FALSE(AudioProcessor::padOrTrimAudio(samples, -1, 480000));
    EXPECT_EQ(lines, (std::vector<std::string>(2, "startIndex is outside the buffer size")));
}

TEST(AudioProcessorBuffers, WaveformImageTakesTheSampleBytes)
{
    const std::vector<float> samples{1.0f, -1.0f, 0.5f, 0.25f, 0.0f, 2.0f};
    // The size is truncated to 3 by 2 pixels. At 4 bytes a pixel that takes 24 bytes, exactly the
    // six floats, which are copied without conversion.
    const auto image = AudioProcessor::createWaveformImage(samples, 3.9, 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    ASSERT_EQ(image->pixels.size(), 24u);
    EXPECT_EQ(std::memcmp(image->pixels.data(), samples.data(), 24), 0);
    // 4 by 2 pixels would need 32 bytes where the samples supply 24, so no image is made.
    EXPECT_FALSE(AudioProcessor::createWaveformImage(samples, 4, 2));
    EXPECT_FALSE(AudioProcessor::createWaveformImage(samples, 0, 2));
}

TEST(AudioEnergy, Measures)
{
    const std::vector<float> samples{0.5f, -0.5f, 0.25f, -1.0f};
    const auto energy = AudioEnergy::energy(samples);
    // The squares add up to 1.5625, their mean is 0.390625 and the root is 0.625.
    EXPECT_FLOAT_EQ(energy.avg, std::sqrt((0.25f + 0.25f + 0.0625f + 1.0f) / 4));
    EXPECT_FLOAT_EQ(energy.max, 1.0f);
    EXPECT_FLOAT_EQ(energy.min, 0.25f);
    EXPECT_EQ(AudioEnergy::averageEnergy({}), 0.0f);

    const std::vector<float> quiet(160, 0.001f), loud(160, 1.0f), silent(160, 0.0f);
    // A constant 0.001 lies at -60 dB, the level assumed without a reference, so it maps to 0. A
    // constant 1.0 lies at 0 dB and maps to 1.
    EXPECT_NEAR(AudioEnergy::relativeEnergy(quiet, std::nullopt), 0.0f, 1e-5);
    EXPECT_NEAR(AudioEnergy::relativeEnergy(loud, std::nullopt), 1.0f, 1e-6);
    // Silence has a level of minus infinity, which the clamp turns into 0, also when the reference
    // itself is 0.
    EXPECT_EQ(AudioEnergy::relativeEnergy(silent, std::nullopt), 0.0f);
    EXPECT_NEAR(AudioEnergy::relativeEnergy(quiet, 0.001f), 0.0f, 1e-5);
    EXPECT_NEAR(AudioEnergy::relativeEnergy(loud, 0.001f), 1.0f, 1e-5);
    EXPECT_EQ(AudioEnergy::relativeEnergy(silent, 0.0f), 0.0f);
}

TEST(AudioEnergy, VoiceDetectionLooksAtTheOlderPartOfTheNewEnergies)
{
    struct Case {
        std::size_t count;
        float seconds;
        int loudPosition; // from the end; -1 for none
        bool expected;
    };
    const Case cases[] = {
        {30, 2.0f, 5, false}, // in the last 10 of a 20-value window
        {30, 2.0f, 15, true}, // position 5 of the last 20
        {30, 0.5f, 2, true},  // windows of at most 10 are looked at whole
        {30, 1.5f, 3, false}, // 15 values: only the first 10 count
        {30, 1.5f, 14, true},
        {5, 10.0f, 4, true}, // fewer energies than seconds ask for
        {30, 0.0f, 0, false},
        {30, 2.0f, -1, false},
    };
    for (const auto& c : cases) {
        std::vector<float> energies(c.count, 0.01f);
        if (c.loudPosition >= 0)
            energies[c.count - 1 - c.loudPosition] = 0.9f;
        EXPECT_EQ(AudioEnergy::isVoiceDetected(energies, c.seconds, 0.3f), c.expected)
            << c.count << " " << c.seconds << " " << c.loudPosition;
    }
    // Each energy here is above the threshold, so the false result can only come from the duration
    // that is not a number.
    EXPECT_FALSE(AudioEnergy::isVoiceDetected(std::vector<float>(30, 0.9f), std::nanf(""), 0.3f));
}
