/*
 * Exercises the conversion of audio files into 16 kHz mono sample sources, and where the converted
 * samples are kept while a source lives. Tests write small media files, point TMPDIR at a folder
 * of their own, build a source through the factory and read it back with copySamples. Input and
 * temporary folders are mostly separate, so an empty temporary folder proves that success,
 * cancellation and failure leave nothing behind. The environment has to be set before the factory
 * call, since that call decides where the samples go.
 */
#include "ZerrantAudio/Audio/AudioSourceError.h"
#include "ZerrantAudio/Audio/AudioSourceFactory.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Audio/Testing/SamplePlaceRows.h"
#include "Platform/Audio/Testing/SampleSourceRules.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include <sys/stat.h>
#include <unistd.h>

using namespace zerrant;
namespace signals = platform::testsupport;
using platform::testsupport::ScopedEnvironment;
using platform::testsupport::TemporaryFolder;

namespace {

// A default-constructed directory_iterator is the end iterator, so equality means there was no
// first entry. Hidden files count as entries, and a missing folder throws.
bool isEmptyFolder(const std::filesystem::path& folder)
{
    return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

// A disk-backed source over 0, 1, …, 99 made from a raw 16 kHz mono file.
DiskBackedAudioSampleSource countingDiskSource(const std::filesystem::path& folder)
{
    std::vector<float> samples(100);
    // Each sample equals its own index, so a copy from the wrong offset shows up in the values.
    std::iota(samples.begin(), samples.end(), 0.0f);
    // Float PCM is needed because samples up to 99 would not survive a 16-bit integer format. The
    // file is already at 16 kHz mono, so conversion should leave the values alone.
    platform::writeAudioFile(folder / "counting.wav", platform::AudioBuffer::mono(16000, samples), {"pcm_f32le", 0, ""});
    return AudioSourceFactory().makeDiskBackedSource(folder / "counting.wav", 16000).first;
}

} // namespace

TEST(AudioSampleSource, CopyRulesOfBothSources)
{
    // Declared first and so destroyed last, after the disk source that keeps its samples under
    // this folder.
    TemporaryFolder folder;
    ScopedEnvironment tmp("TMPDIR", folder.path().string());
    std::vector<float> samples(100);
    std::iota(samples.begin(), samples.end(), 0.0f);
    const ArrayAudioSampleSource array(samples);
    auto disk = countingDiskSource(folder.path());
    ASSERT_EQ(disk.sampleCount(), 100);

    platform::testsupport::expectSampleSourceCopyRules(array, "array");
    platform::testsupport::expectSampleSourceCopyRules(disk, "disk");
    // The second call checks that cleaning up an already cleaned source is accepted.
    disk.cleanup();
    disk.cleanup();
}

TEST(AudioSourceFactory, ConvertsStereoToTheTargetRateAndLeavesNoFile)
{
    // Input goes to one folder and converted samples to another, so the emptiness checks see only
    // what the factory wrote.
    TemporaryFolder media;
    TemporaryFolder temporary;
    ScopedEnvironment tmp("TMPDIR", temporary.path().string());
    // Both channels carry the same tone, so averaging keeps the amplitude at (0.5 + 0.5) / 2 =
    // 0.5. Summing them would give 1.0 and miss the 0.02 tolerance below.
    const auto stereo = signals::stereo(signals::tone(440, 3.0, 44100, 0.5f), signals::tone(440, 3.0, 44100, 0.5f));
    platform::writeAudioFile(media.path() / "tone.wav", stereo, {"pcm_s16le", 0, ""});

    std::vector<platform::LogRecord> records;
    // The sink appends to records by reference, so records is declared before it and outlives it.
    platform::ScopedLogSink scope([&](const platform::LogRecord& r) { records.push_back(r); }, platform::LogLevel::debug);
    testing::internal::CaptureStderr();
    auto [source, seconds] = AudioSourceFactory().makeDiskBackedSource(media.path() / "tone.wav", 16000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // no count mismatch
    EXPECT_GE(seconds, 0.0);
    // 3 s × 16000 = 48000 samples, down from the 132300 frames per channel in the file.
    EXPECT_EQ(source.sampleCount(), 48000);
    EXPECT_EQ(source.fileURL().parent_path(), temporary.path());
    EXPECT_TRUE(source.fileURL().filename().string().starts_with("zerrantaudio-streaming-"));
    EXPECT_EQ(source.fileURL().extension(), ".raw");
    // Checked while the source is still alive: fileURL names a path that no longer has a directory
    // entry, yet copySamples below must still work.
    EXPECT_TRUE(isEmptyFolder(temporary.path())); // unlinked, read through the descriptor

    std::vector<float> window(16000);
    // Reads the middle second, samples 16000 to 31999, away from the resampler's edges at the
    // start and end of the file.
    source.copySamples(window.data(), 16000, 16000);
    EXPECT_NEAR(signals::toneAmplitude(window, 16000, 440), 0.5, 0.02);
    ASSERT_GE(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Streaming conversion 44100.0Hz×2ch → 16000.0Hz×1ch");

    // A file without frames is valid input and gives a source of 0 samples, not an error.
    platform::writeAudioFile(media.path() / "empty.wav", platform::AudioBuffer(platform::AudioFormat{8000, 1}),
        {"pcm_s16le", 0, ""});
    EXPECT_EQ(AudioSourceFactory().makeDiskBackedSource(media.path() / "empty.wav", 16000).first.sampleCount(), 0);
    EXPECT_TRUE(isEmptyFolder(temporary.path()));
}

TEST(AudioSourceFactory, EachPieceOfTheFileGoesThroughAConverterOfItsOwn)
{
    // The pieces every stage cuts a file into: 600 s each, each converted
    // (channels mixed too) on its own, the way a read of that range alone is.
    TemporaryFolder media;
    TemporaryFolder temporary;
    ScopedEnvironment tmp("TMPDIR", temporary.path().string());
    struct Case {
        const char* name;
        double seconds;
    };
    // 3 s stays within one 600 s piece. 610 s makes two, of 600 s and 10 s, so the boundary
    // between converters is covered.
    for (const Case& c : {Case{"one piece", 3.0}, Case{"two pieces", 610.0}}) {
        SCOPED_TRACE(c.name);
        const auto path = media.path() / "meeting.wav";
        // The channels differ, tone against noise, so a change in how they are mixed alters the
        // samples.
        platform::writeAudioFile(path, signals::stereo(signals::tone(440, c.seconds, 8000, 0.3f), signals::noise(c.seconds, 8000, 0.4f)),
            {"pcm_s16le", 0, ""});
        platform::AudioFile file(path);
        std::vector<float> expected;
        // Steps in frames of the 8 kHz file: 600 × 8000 = 4,800,000 per piece. For 610 s the
        // second read asks for frames up to 9,600,000 although the file ends at 4,880,000; the
        // size check below confirms that only existing audio is returned.
        for (int64_t start = 0; start < file.frameCount(); start += 600 * 8000) {
            const auto piece = file.read(start, start + 600 * 8000, platform::AudioFormat::speech());
            expected.insert(expected.end(), piece.channel(0).begin(), piece.channel(0).end());
        }
        ASSERT_EQ(int64_t(expected.size()), int64_t(c.seconds * 16000));

        auto source = AudioSourceFactory().makeDiskBackedSource(path, 16000).first;
        std::vector<float> samples(size_t(source.sampleCount()));
        source.copySamples(samples.data(), 0, source.sampleCount());
        // The match is exact, without tolerance. A resampler running on across the 600 s mark
        // could carry earlier samples into its filter and differ there.
        EXPECT_TRUE(samples == expected);
        source.cleanup();
    }
}

TEST(AudioSourceFactory, ACancelledConversionEndsInCancellationAndLeavesNoFile)
{
    TemporaryFolder media;
    TemporaryFolder temporary;
    ScopedEnvironment tmp("TMPDIR", temporary.path().string());
    // The input is written before the cancelled token is installed, so the cancellation applies to
    // the conversion and not to the setup.
    platform::writeAudioFile(media.path() / "tone.wav", signals::tone(300, 2.0, 44100), {"pcm_s16le", 0, ""});
    platform::CancellationToken token;
    token.cancel();
    // The factory takes no token argument; it has to pick up the one this scope makes current.
    const platform::ScopedCancellationToken cancelled(token);
    EXPECT_THROW(AudioSourceFactory().makeDiskBackedSource(media.path() / "tone.wav", 16000), platform::CancellationError);
    EXPECT_TRUE(isEmptyFolder(temporary.path()));
}

TEST(AudioSourceFactory, FailuresLeaveNoFileBehind)
{
    TemporaryFolder media;
    TemporaryFolder temporary;
    ScopedEnvironment tmp("TMPDIR", temporary.path().string());
    // The stream is a temporary, so the text is flushed and the file closed by the end of this
    // statement, before the factory opens it.
    std::ofstream(media.path() / "noise.wav") << "this is not audio";

    testing::internal::CaptureStderr();
    // A try block is used instead of EXPECT_THROW because the message prefix is checked too.
    // Returning normally reaches ADD_FAILURE.
    try {
        AudioSourceFactory().makeDiskBackedSource(media.path() / "noise.wav", 16000);
        ADD_FAILURE() << "an undecodable file was accepted";
    } catch (const AudioSourceError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Processing failed: Streaming audio source creation failed: "))
            << error.what();
    }
    // The failure must be logged as an error as well as thrown. Fetching the text also ends the
    // capture.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[ERROR] [ZerrantAudio.AudioSourceFactory] Streaming audio"),
        std::string::npos);
    EXPECT_TRUE(isEmptyFolder(temporary.path()));
}

TEST(AudioSourceFactory, TheSamplesGoToTheTemporaryFolderElseTheCacheFolderElseMemory)
{
    TemporaryFolder media;
    // 2 s at 16 kHz: 128 kB of samples.
    const auto tone = media.path() / "long.wav";
    platform::writeAudioFile(tone, signals::tone(300, 2.0, 16000), {"pcm_s16le", 0, ""});
    std::vector<float> expected;
    {
        // The reference samples come from an ordinary temporary folder. The block ends the source
        // and this TMPDIR setting before the rows choose their own.
        ScopedEnvironment tmp("TMPDIR", media.path().string());
        auto reference = AudioSourceFactory().makeDiskBackedSource(tone, 16000).first;
        expected.resize(size_t(reference.sampleCount()));
        reference.copySamples(expected.data(), 0, reference.sampleCount());
    }
    ASSERT_EQ(expected.size(), 32000u);
    TemporaryFolder places;
    for (const auto& row : platform::testsupport::samplePlaceRows(places.path())) {
        const platform::testsupport::ScopedEnvironment tmp("TMPDIR", row.tmpdir.string());
        const platform::testsupport::ScopedEnvironment cache("XDG_CACHE_HOME", row.cacheHome.string());
        testing::internal::CaptureStderr();
        // The factory call is passed as a lambda, so the helper decides when the source is made,
        // with the row's two environment variables already in place.
        platform::testsupport::expectSamplesKeptAsTheRowSays(
            row, [&] { return AudioSourceFactory().makeDiskBackedSource(tone, 16000).first; }, expected);
        // Ends the capture and drops the text. GoogleTest allows one stderr capture at a time, so
        // the next row could not start its own otherwise.
        testing::internal::GetCapturedStderr();
    }
}

TEST(AudioSourceFactory, TheTemporaryFileIsPrivateWhateverTheUmask)
{
    TemporaryFolder folder;
    // A mask of 0 removes no permission bits, so the mode requested at creation is what the file
    // gets. The mask is process-wide and is put back before the first ASSERT, which could leave
    // the function early.
    const mode_t previous = ::umask(0);
    const auto path = folder.path() / "private.raw";
    const int fd = AudioSourceFactory::createPrivateFile(path);
    ::umask(previous);
    ASSERT_GE(fd, 0);
    struct stat status { };
    ASSERT_EQ(::fstat(fd, &status), 0);
    // The 0777 mask drops the file type bits from st_mode and leaves the permissions: read and
    // write for the owner, nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_LT(AudioSourceFactory::createPrivateFile(path), 0); // exclusive
    ::close(fd);
}
