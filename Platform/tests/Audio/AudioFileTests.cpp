/*
 * Writes real audio files into a temporary folder and reads them back, checking format, length,
 * samples, seeking, conversion, errors and cancellation. The parameterised suite runs the same
 * three tests for each row of a codec table; its fixture writes the file and keeps the source
 * signal, so a test compares what it decodes with what went in. The tests after it build their own
 * files for cases that do not depend on the codec table: mixing, cut or foreign files, and a
 * writer that fails or is abandoned. Lossy codecs are judged by tone levels and alignment,
 * lossless ones sample by sample.
 */
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"

#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

using namespace platform;
namespace signals = platform::testsupport;

namespace {

// Used as the end of a read to mean the rest of the file: a read stops at the last frame when its
// end lies beyond it.
constexpr int64_t toEnd = std::numeric_limits<int64_t>::max();

// One row of the codec table. The name serves three times: as the file's name in the scratch
// folder, as the printed parameter and, with its dot replaced, as part of the test's name.
struct FileCase {
    std::string name;
    AudioEncoding encoding;
    double sampleRate;
    std::string codec; // as the reader reports it
    bool lossless;     // decodes to the samples written
    bool exactLength;  // the container records the encoder's delay and padding
};

// GoogleTest prints a parameter through this operator when a test fails; without it the message
// would show the raw bytes of the struct. It has to live in the namespace of FileCase to be found.
std::ostream& operator<<(std::ostream& out, const FileCase& c) { return out << c.name; }

// The AIFF row gives no encoding and leaves the choice to the writer, yet it still pins down the
// codec the reader must report.
const FileCase fileCases[] = {
    {"pcm16.wav", {"pcm_s16le"}, 44100, "pcm_s16le", true, true},
    {"float.wav", {"pcm_f32le"}, 48000, "pcm_f32le", true, true},
    {"lame.mp3", {"libmp3lame", 192000}, 44100, "mp3", false, true},
    {"aac.m4a", {"aac", 192000}, 44100, "aac", false, false},
    {"lossless.flac", {"flac"}, 44100, "flac", true, true},
    {"opus.ogg", {"libopus"}, 48000, "opus", false, true},
    {"vorbis.ogg", {"libvorbis"}, 44100, "vorbis", false, true},
    {"apple.aiff", {}, 22050, "pcm_s16be", true, true},
    {"core.caf", {"pcm_s16le"}, 32000, "pcm_s16le", true, true},
};

// 3.3 s of stereo with different channels: a 440 Hz tone on the left; noise
// on the right for lossless codecs (every sample must survive), a quieter
// 1 kHz tone for lossy ones (which keep tones, not noise).
AudioBuffer fixtureSignal(const FileCase& c)
{
    const auto left = signals::tone(440, 3.3, c.sampleRate, 0.5f);
    const auto right = c.lossless ? signals::noise(3.3, c.sampleRate, 0.4f) : signals::tone(1000, 3.3, c.sampleRate, 0.25f);
    return signals::stereo(left, right);
}

// Root mean square of a[i] - b[i + shift] over the frames from up to, not including, to. The range
// must not be empty, since its length is the divisor, and both from + shift and to + shift must
// stay within b, as nothing here checks the indices.
double rmsDifference(std::span<const float> a, std::span<const float> b, int64_t from, int64_t to, int64_t shift = 0)
{
    double sum = 0;
    for (int64_t i = from; i < to; ++i) {
        const double d = a[static_cast<size_t>(i)] - b[static_cast<size_t>(i + shift)];
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Largest difference between samples at the same index. It stops at the end of the shorter span,
// so a missing tail goes unnoticed here; the tests compare frame counts separately. Two spans of
// which one is empty give 0.
double maxDifference(std::span<const float> a, std::span<const float> b)
{
    double worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(a[i]) - b[i]));
    return worst;
}

class AudioFileFormats : public ::testing::TestWithParam<FileCase> {
protected:
    // Runs before each test of each codec, so every test starts from a freshly written file in its
    // own folder and cannot be disturbed by another.
    void SetUp() override
    {
        signal_ = fixtureSignal(GetParam());
        path_ = scratch_ / GetParam().name;
        writeAudioFile(path_, signal_, GetParam().encoding);
    }

    platform::testsupport::TemporaryFolder scratch_;
    // The signal as it was before encoding, the reference for the decoded samples.
    AudioBuffer signal_;
    std::filesystem::path path_;
};

} // namespace

TEST_P(AudioFileFormats, ReportsItsFormatAndExactLengthAndDecodesWhatWasWritten)
{
    const FileCase& c = GetParam();
    AudioFile file(path_);
    EXPECT_EQ(file.format(), (AudioFormat{c.sampleRate, 2}));
    EXPECT_EQ(file.channelLayout(), "stereo");
    EXPECT_EQ(file.codecName(), c.codec);

    const AudioBuffer decoded = file.read(0, toEnd);
    EXPECT_EQ(file.frameCount(), decoded.frameCount()) << "the count must match what a read gives";
    if (c.exactLength)
        EXPECT_EQ(file.frameCount(), signal_.frameCount());
    else
        EXPECT_GE(file.frameCount(), signal_.frameCount());
    EXPECT_NEAR(file.duration(), static_cast<double>(file.frameCount()) / c.sampleRate, 1e-9);

    if (c.lossless) {
        // Integer codecs round each sample, so an error of one 16-bit step, about 0.00003, is
        // allowed. Float samples are stored as they are and must come back equal, hence the
        // tolerance of 0.
        const double step = c.codec == "pcm_f32le" ? 0 : 1.0 / 32767;
        EXPECT_LE(maxDifference(decoded.channel(0), signal_.channel(0)), step);
        EXPECT_LE(maxDifference(decoded.channel(1), signal_.channel(1)), step);
    } else {
        // Left and right kept apart, tones at their level.
        EXPECT_NEAR(signals::toneAmplitude(decoded.channel(0), c.sampleRate, 440), 0.5, 0.03);
        EXPECT_NEAR(signals::toneAmplitude(decoded.channel(1), c.sampleRate, 1000), 0.25, 0.02);
        // Each channel is also measured at the other one's frequency: swapped or mixed channels
        // would show a level far above 0.01 here.
        EXPECT_LT(signals::toneAmplitude(decoded.channel(0), c.sampleRate, 1000), 0.01);
        EXPECT_LT(signals::toneAmplitude(decoded.channel(1), c.sampleRate, 440), 0.01);
        // The encoder's delay is gone: frame i of the file is frame i of the
        // signal, not one earlier or later.
        const auto from = static_cast<int64_t>(c.sampleRate);
        // The second from 1 s to 2 s lies well inside the 3.3 s, so a shift of one frame either
        // way stays within the signal and the edges play no part. At 44.1 kHz one frame of shift
        // alone makes a 440 Hz tone of level 0.5 differ by about 0.022, which the aligned
        // comparison must beat.
        const auto to = 2 * from;
        const double aligned = rmsDifference(decoded.channel(0), signal_.channel(0), from, to);
        EXPECT_LT(aligned, rmsDifference(decoded.channel(0), signal_.channel(0), from, to, 1));
        EXPECT_LT(aligned, rmsDifference(decoded.channel(0), signal_.channel(0), from, to, -1));
    }
}

TEST_P(AudioFileFormats, RangesReadExactlyTheirFramesInAnyOrder)
{
    const FileCase& c = GetParam();
    AudioFile file(path_);
    // The reference comes from a second AudioFile, so the one under test begins its first range
    // without having decoded anything, and each later range starts from whatever state the
    // previous one left.
    const AudioBuffer whole = AudioFile(path_).read(0, toEnd);
    const int64_t end = whole.frameCount();
    // Forward, backward, far and near, inside one codec frame and across
    // many, from the very start, empty, and past the end.
    const std::pair<int64_t, int64_t> ranges[] = {
        {44100, 88200},
        {1000, 1001},
        {3, 50003},
        {120000, 121152},
        {60000, 61000},
        {0, 4096},
        {500, 500},
        {end - 700, end + 5000},
        {20000, 20500},
        {end + 10, end + 20},
        {90000, 140000},
        {0, 1},
    };
    for (const auto& [start, stop] : ranges) {
        SCOPED_TRACE("range " + std::to_string(start) + " to " + std::to_string(stop));
        const AudioBuffer part = file.read(start, stop);
        // The frames of the range that exist. The range from end - 700 to end + 5000 gives 700;
        // from end + 10 to end + 20 the difference is -10 and becomes 0. Files at lower rates have
        // fewer frames, so for them some of the fixed ranges also lie partly or wholly past the
        // end.
        const int64_t expected = std::max<int64_t>(std::min(stop, end) - start, 0);
        ASSERT_EQ(part.frameCount(), expected);
        // An empty read moves the position too: after a range past the end it is the end of the
        // file, not the requested start.
        EXPECT_EQ(file.position(), std::min(stop, end));
        if (expected == 0)
            continue;
        // slice takes a start and a count, whereas read takes a start and an end.
        const AudioBuffer reference = whole.slice(start, expected);
        // Lossless codecs give the very samples; lossy decoders restarted
        // after a seek may differ in the last bits only.
        const double tolerance = c.lossless ? 0 : 1e-3;
        EXPECT_LE(maxDifference(part.channel(0), reference.channel(0)), tolerance);
        EXPECT_LE(maxDifference(part.channel(1), reference.channel(1)), tolerance);
    }
}

TEST_P(AudioFileFormats, ConvertsTheWholeFileToSixteenKilohertzMono)
{
    const FileCase& c = GetParam();
    AudioFile file(path_);
    // Channels are averaged and the rate changed in one call. The 440 Hz tone is what every
    // fixture has in common, because the right channel holds noise for lossless codecs and a 1 kHz
    // tone for the others.
    const AudioBuffer speech = file.readAll(AudioFormat::speech());
    EXPECT_EQ(speech.format(), AudioFormat::speech());
    // Computed from the count the file reports rather than from the signal, so it also holds for a
    // codec whose file is longer than what was written. For example, 145530 frames at 44.1 kHz
    // become 52800.
    EXPECT_EQ(speech.frameCount(), AudioFormatConverter::outputFrameCount(file.frameCount(), c.sampleRate, 16000));
    // The average of the channels: the 440 Hz tone at half its level.
    EXPECT_NEAR(signals::toneAmplitude(speech.channel(0), 16000, 440), 0.25, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Codecs, AudioFileFormats, ::testing::ValuesIn(fileCases),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so pcm16.wav
        // becomes pcm16_wav. The results must also differ from row to row.
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

TEST(AudioFile, MixingToMonoAveragesTheChannels)
{
    platform::testsupport::TemporaryFolder scratch;
    const auto tone = signals::tone(440, 2.0, 44100, 0.5f);
    AudioBuffer inverted = tone;
    for (float& sample : inverted.channel(0))
        sample = -sample;
    // Stored as float, so no rounding to integers comes between the two opposite channels.
    writeAudioFile(scratch / "opposite.wav", signals::stereo(tone, inverted), {"pcm_f32le"});
    writeAudioFile(scratch / "left.wav", signals::stereo(tone, signals::silence(2.0, 44100)), {"pcm_f32le"});

    // Opposite channels cancel; one silent channel halves the level.
    EXPECT_LT(signals::peak(readAudioFile(scratch / "opposite.wav").channel(0)), 1e-4);
    // No format is passed, so this also checks the default: were the samples still at 44.1 kHz,
    // measuring them as 16 kHz would put the tone near 160 Hz instead of 440.
    const AudioBuffer left = readAudioFile(scratch / "left.wav");
    EXPECT_NEAR(signals::toneAmplitude(left.channel(0), 16000, 440), 0.25, 0.01);
    EXPECT_NEAR(signals::toneFrequency(left.channel(0), 16000), 440, 0.5);
}

TEST(AudioFile, ARangeConvertsLikeThatStretchOfTheWholeFile)
{
    platform::testsupport::TemporaryFolder scratch;
    const auto path = scratch / "speech.mp3";
    writeAudioFile(path, signals::stereo(signals::tone(300, 5.0, 44100, 0.4f), signals::tone(700, 5.0, 44100, 0.4f)),
        {"libmp3lame", 192000});
    AudioFile file(path);
    const AudioBuffer whole = file.readAll(AudioFormat::speech());
    // 1.5 s to 3.5 s: 88200 source frames become exactly 32000.
    const AudioBuffer part = file.read(66150, 154350, AudioFormat::speech());
    ASSERT_EQ(part.frameCount(), 32000);
    // Away from the edges (where the resampler sees the cut) the samples agree.
    const AudioBuffer inner = part.slice(200, 31600);
    // The range starts on a whole output frame, 66150 × 16000 / 44100 = 24000, so both conversions
    // compute samples for the same instants. A start between two output frames would offset the
    // two grids and the samples would differ. The 200 frames skipped in the part are skipped here
    // as well, and 200 more are left out at its end.
    const AudioBuffer expected = whole.slice(24000 + 200, 31600);
    EXPECT_LT(maxDifference(inner.channel(0), expected.channel(0)), 2e-3);
}

TEST(AudioFile, ZeroFramesAreAnEmptyFileNotAnError)
{
    platform::testsupport::TemporaryFolder scratch;
    // The buffer has a format but no frames, so the file consists of headers without samples.
    writeAudioFile(scratch / "empty.wav", AudioBuffer({44100, 2}));
    AudioFile file(scratch / "empty.wav");
    EXPECT_EQ(file.frameCount(), 0);
    EXPECT_TRUE(file.read(0, 1000).empty());
    // The converting path must not produce samples of its own when it is finished without input.
    EXPECT_TRUE(file.readAll(AudioFormat::speech()).empty());
}

TEST(AudioFile, AFileCutShortReportsTheFramesItReallyHas)
{
    platform::testsupport::TemporaryFolder scratch;
    const auto signal = signals::tone(440, 3.0, 44100);
    // One way of shortening a file. The uncut rows are the counterpart: they show that the count
    // does not lose frames from an intact file.
    struct Cut {
        std::string name;
        std::function<uintmax_t(uintmax_t)> size; // of the file, from its whole size
        bool whole;
    };
    const Cut cuts[] = {
        {"whole.wav", [](uintmax_t size) { return size; }, true},
        {"half.wav", [](uintmax_t size) { return size / 2; }, false},
        {"whole.flac", [](uintmax_t size) { return size; }, true},
        {"half.flac", [](uintmax_t size) { return size / 2; }, false},
        // The last frame itself damaged.
        {"tail.flac", [](uintmax_t size) { return size - 40; }, false},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const auto path = scratch / cut.name;
        writeAudioFile(path, signal);
        // Cutting the end leaves the header at the front as it was, still stating the full length,
        // so a count taken from the header alone would be too high.
        std::filesystem::resize_file(path, cut.size(std::filesystem::file_size(path)));

        // Exact before anything has been read.
        AudioFile file(path);
        const int64_t counted = file.frameCount();
        EXPECT_DOUBLE_EQ(file.duration(), static_cast<double>(counted) / 44100);
        // Counting the frames may need a look through the file, but it must not leave the reading
        // position moved.
        EXPECT_EQ(file.position(), 0);
        const int64_t readable = file.read(0, toEnd).frameCount();
        EXPECT_EQ(counted, readable);
        // Asked again after decoding, the count must be the same as before it.
        EXPECT_EQ(file.frameCount(), readable);
        if (cut.whole)
            EXPECT_EQ(readable, signal.frameCount());
        else
            EXPECT_LT(readable, signal.frameCount());
    }
}

TEST(AudioFile, ErrorsSayWhatIsWrongWithTheFile)
{
    platform::testsupport::TemporaryFolder scratch;
    // Creates a file and returns its path. The stream is a temporary destroyed at the end of its
    // statement, so the bytes are on disk before the path is used.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(scratch / name, std::ios::binary) << bytes;
        return scratch / name;
    };
    // Little-endian bytes: each cast keeps the low 8 bits, so 40 becomes 40, 0, 0, 0. Building the
    // string from a list of characters keeps the zeros, which a C string would end at.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // A WAV file whose format tag names no codec anyone decodes.
    const std::string unknownCodec = "RIFF" + le32(36 + 8) + "WAVE" + "fmt " + le32(16) + le16(0x7777) + le16(1)
        + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(8) + std::string(8, '\0');
    // A 1×1 bitmap: a picture, no audio.
    const std::string bitmap = "BM" + le32(58) + le32(0) + le32(54) + le32(40) + le32(1) + le32(1) + le16(1) + le16(24)
        + le32(0) + le32(4) + le32(2835) + le32(2835) + le32(0) + le32(0) + std::string(4, '\x7f');
    // A path that exists but is no file must be told apart from a missing one.
    std::filesystem::create_directory(scratch / "folder.wav");

    // The calls to write run while this array is built, so all the files exist before the first
    // one is opened.
    const std::pair<std::filesystem::path, AudioFileError::Kind> cases[] = {
        {scratch / "missing.mp3", AudioFileError::Kind::fileNotFound},
        {scratch / "folder.wav", AudioFileError::Kind::unreadableFile},
        {write("notes.mp3", "These are meeting notes, not audio.\n"), AudioFileError::Kind::unreadableFile},
        {write("nothing.wav", ""), AudioFileError::Kind::unreadableFile},
        {write("odd.wav", unknownCodec), AudioFileError::Kind::unsupportedFormat},
        {write("picture.bmp", bitmap), AudioFileError::Kind::noAudioStream},
    };
    for (const auto& [path, kind] : cases) {
        SCOPED_TRACE(path.filename().string());
        try {
            // Opening alone must fail, as nothing is read here. An exception of another type is
            // not caught below and fails the test.
            AudioFile file(path);
            ADD_FAILURE() << "opened";
        } catch (const AudioFileError& error) {
            EXPECT_EQ(error.kind(), kind) << error.what();
            EXPECT_NE(std::string(error.what()).find(path.filename().string()), std::string::npos) << error.what();
        }
    }
}

TEST(AudioFile, LongReadsStopWhenTheTaskIsCancelled)
{
    platform::testsupport::TemporaryFolder scratch;
    writeAudioFile(scratch / "long.flac", signals::noise(20, 44100));
    AudioFile file(scratch / "long.flac");
    CancellationToken token;
    token.cancel();
    // readAll takes no token; it finds the one made current for this scope. Cancelling beforehand
    // removes any race with the speed of decoding, and opening the file earlier means that the
    // exception expected below comes from the read.
    ScopedCancellationToken current(token);
    EXPECT_THROW(file.readAll(AudioFormat::speech()), CancellationError);
}

TEST(AudioFileWriter, ResamplesForEncodersThatNeedAnotherRateAndLeavesNoPartialFile)
{
    platform::testsupport::TemporaryFolder scratch;
    {
        // MP3 has no 37 kHz: the next rate up is used.
        AudioFileWriter writer(scratch / "odd-rate.mp3", {37000, 1}, {"libmp3lame"});
        // The rate really encoded is known before anything is written, while write goes on taking
        // frames at the rate the writer was given.
        EXPECT_EQ(writer.encodedFormat(), (AudioFormat{44100, 1}));
        writer.write(signals::tone(440, 1.0, 37000));
        writer.finish();
    }
    AudioFile mp3(scratch / "odd-rate.mp3");
    EXPECT_EQ(mp3.format(), (AudioFormat{44100, 1}));
    // One second in must be about one second out, 44100 frames and not the 37000 written. The
    // margin of 50 leaves room for the resampling and the container's own count.
    EXPECT_NEAR(static_cast<double>(mp3.frameCount()), 44100, 50);
    EXPECT_NEAR(signals::toneFrequency(mp3.read(0, toEnd).channel(0), 44100), 440, 0.5);

    {
        // Goes out of scope without finish(), so its destructor must remove the file begun here,
        // although a full second was written.
        AudioFileWriter abandoned(scratch / "abandoned.wav", {16000, 1});
        abandoned.write(signals::tone(440, 1.0, 16000));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "abandoned.wav"));
    // The constructor throws, so no destructor runs for this writer; the constructor itself has to
    // leave no file behind.
    EXPECT_THROW(AudioFileWriter(scratch / "x.wav", {16000, 1}, {"no-such-encoder"}), AudioFileError);
    EXPECT_FALSE(std::filesystem::exists(scratch / "x.wav"));

    // A writer that fails before it opens its file leaves a file already there alone.
    writeAudioFile(scratch / "kept.wav", signals::tone(440, 0.5, 16000));
    std::ofstream(scratch / "kept.notes", std::ios::binary) << "meeting notes";
    const auto keptSize = std::filesystem::file_size(scratch / "kept.wav");
    EXPECT_THROW(AudioFileWriter(scratch / "kept.wav", {16000, 1}, {"no-such-encoder"}), AudioFileError);
    // Fails without any encoder being named: the content is plain text and the extension .notes
    // gives the writer no format to choose.
    EXPECT_THROW(AudioFileWriter(scratch / "kept.notes", {16000, 1}), AudioFileError);
    // Fatal on failure, because file_size on the next line throws for a missing file. Comparing
    // the size catches a file that was kept but emptied.
    ASSERT_TRUE(std::filesystem::exists(scratch / "kept.wav"));
    EXPECT_EQ(std::filesystem::file_size(scratch / "kept.wav"), keptSize);
    EXPECT_TRUE(std::filesystem::exists(scratch / "kept.notes"));
}
