/*
 * Exercises the audio side of speaker separation on WAV files synthesised in a temporary folder,
 * so expected times and samples follow from the signals. StereoChannelSplitter turns a stereo file
 * into two mono files, and SimpleVAD turns a file into speech ranges. ChannelAwareOptimizer joins
 * the two: the left channel goes to an engine, here a scripted one, and the speech found on the
 * right becomes speaker 0. NaiveDiarizer stands apart and labels given time ranges from simple
 * sound features.
 */
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Diarization/ChannelAwareOptimizer.h"
#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Diarization/SimpleVADError.h"
#include "VondrelCore/Diarization/StereoSplitError.h"
#include "VondrelCore/Engines/DiarizationError.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vondrel;
namespace tones = platform::testsupport;
namespace fs = std::filesystem;

namespace {

void writeFloatWav(const fs::path& path, const platform::AudioBuffer& buffer)
{
    // Float samples keep values beyond full scale, such as 2.0 and -3.0, which a 16-bit file would
    // clip before the splitter ever saw them.
    platform::writeAudioFile(path, buffer, {"pcm_f32le"});
}

platform::AudioBuffer joined(std::initializer_list<platform::AudioBuffer> pieces)
{
    platform::AudioBuffer all;
    for (const auto& piece : pieces)
        all.append(piece);
    return all;
}

// Runs body and hands back a copy of the expected error so that its contents can be compared. An
// exception of another type passes through and fails the test, as does a body that throws nothing.
template <typename Error, typename Body>
Error caught(Body body)
{
    try {
        body();
    } catch (const Error& error) {
        return error;
    }
    throw std::runtime_error("nothing was thrown");
}

} // namespace

TEST(StereoChannelSplitter, WritesEachChannelAs16BitMonoAndReplacesEarlierSplits)
{
    platform::testsupport::TemporaryFolder folder;
    auto left = platform::AudioBuffer::mono(16000, {1.0f, -1.0f, 0.5f, -0.25f, 0.0f});
    auto right = platform::AudioBuffer::mono(16000, {0.0f, 0.25f, -0.5f, 2.0f, -3.0f});
    writeFloatWav(folder / "stereo.wav", tones::stereo(left, right));

    StereoChannelSplitter splitter;
    // The second round splits into the same folder and must give the same results with the earlier
    // files already there.
    for (int run = 0; run < 2; ++run) {
        auto [leftFile, rightFile] = splitter.split(folder / "stereo.wav", folder / "split");
        EXPECT_EQ(leftFile, folder / "split/left.wav");
        EXPECT_EQ(rightFile, folder / "split/right.wav");
        platform::AudioFile leftAudio(leftFile);
        EXPECT_EQ(leftAudio.codecName(), "pcm_s16le");
        EXPECT_EQ(leftAudio.format(), (platform::AudioFormat{16000, 1}));
        auto l = leftAudio.read(0, 100);
        auto r = platform::AudioFile(rightFile).read(0, 100);
        ASSERT_EQ(l.frameCount(), 5);
        ASSERT_EQ(r.frameCount(), 5);
        // Samples are scaled by 32768 and held within 16 bits: 0.5 gives 16384 and -1.0 gives
        // -32768, but 1.0 would give 32768 and stops at 32767. The out-of-range 2.0 and -3.0 on
        // the right end at the two limits instead of wrapping round.
        const float leftExpected[] = {32767, -32768, 16384, -8192, 0};
        const float rightExpected[] = {0, 8192, -16384, 32767, -32768};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(l.channel(0)[i] * 32768.0f, leftExpected[i]) << i;
            EXPECT_EQ(r.channel(0)[i] * 32768.0f, rightExpected[i]) << i;
        }
    }
}

TEST(StereoChannelSplitter, RefusesWhatIsNotTwoChannelAudio)
{
    platform::testsupport::TemporaryFolder folder;
    writeFloatWav(folder / "mono.wav", tones::tone(440, 0.1, 16000));
    writeFloatWav(folder / "six.wav", tones::tone(440, 0.1, 16000, 0.5f, 6));
    // A subtitle file can be opened but holds no audio stream, which is a different error from a
    // wrong channel count.
    platform::writeFileAtomically(folder / "captions.srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n");

    StereoChannelSplitter splitter;
    EXPECT_EQ(caught<StereoSplitError>([&] { splitter.split(folder / "mono.wav", folder / "out"); }),
        StereoSplitError::notStereo());
    EXPECT_EQ(caught<StereoSplitError>([&] { splitter.split(folder / "six.wav", folder / "out"); }),
        StereoSplitError::notStereo());
    EXPECT_EQ(caught<StereoSplitError>([&] { splitter.split(folder / "captions.srt", folder / "out"); }),
        StereoSplitError::readerSetupFailed("No audio track"));
    // A file that can't be opened surfaces as the reader's own error, not wrapped in a
    // StereoSplitError.
    EXPECT_THROW(splitter.split(folder / "missing.wav", folder / "out"), platform::AudioFileError);
}

TEST(SimpleVAD, DetectsSpeechInAFile)
{
    platform::testsupport::TemporaryFolder folder;
    SimpleVAD vad{0.05f, 0.2, 0.3};
    writeFloatWav(folder / "loud.wav", tones::tone(300, 1.02, 16000, 0.5f));
    writeFloatWav(folder / "quiet.wav", tones::silence(1, 16000));
    writeFloatWav(folder / "bursts.wav",
        joined({tones::silence(0.5, 16000), tones::tone(300, 1.0, 16000), tones::silence(1.0, 16000),
            tones::tone(300, 0.5, 16000)}));

    // 1.02 s in blocks of 0.05 s makes 20 full blocks and part of a 21st, hence the end at 21 *
    // 0.05 = 1.05.
    auto loud = vad.detectSpeech(folder / "loud.wav", 0.05);
    ASSERT_EQ(loud.size(), 1u);
    EXPECT_EQ(loud[0].startSec, 0);
    EXPECT_NEAR(loud[0].endSec, 1.05, 1e-9); // the short last block counts whole
    EXPECT_TRUE(vad.detectSpeech(folder / "quiet.wav", 0.05).empty());

    auto bursts = vad.detectSpeech(folder / "bursts.wav", 0.05);
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_NEAR(bursts[0].startSec, 0.5, 1e-9);
    EXPECT_NEAR(bursts[0].endSec, 1.5, 1e-9);
    EXPECT_NEAR(bursts[1].startSec, 2.5, 1e-9);
    EXPECT_NEAR(bursts[1].endSec, 3.0, 1e-9);

    // Unlike the splitter, the detector turns a read failure into its own error type.
    auto missing = caught<SimpleVADError>([&] { vad.detectSpeech(folder / "missing.wav", 0.05); });
    EXPECT_EQ(missing.kind(), SimpleVADErrorKind::readFailed);
    EXPECT_FALSE(missing.message().empty());
}

namespace {

// An engine that answers with fixed segments or fails, and notes the file it got.
class ScriptedEngine : public DiarizationEngine {
public:
    std::vector<DiarizationSegment> answer;
    bool fail = false;
    fs::path received;
    std::optional<int64_t> minSpeakers, maxSpeakers;

    std::vector<DiarizationSegment> diarize(const fs::path& file, std::optional<int64_t> min, std::optional<int64_t> max) override
    {
        // Noted before the throw below, so a test can still find the work folder of a failed run.
        received = file;
        minSpeakers = min;
        maxSpeakers = max;
        // Checked during the call because the optimizer deletes the file once it is done.
        EXPECT_EQ(platform::AudioFile(file).format().channelCount, 1);
        if (fail)
            throw DiarizationError::inferenceFailed("engine broke");
        return answer;
    }
};

} // namespace

TEST(ChannelAwareOptimizer, DiarizesTheLeftChannelAndTakesTheRightAsSpeakerZero)
{
    platform::testsupport::TemporaryFolder folder;
    // Right: one voice from 1 s to 2 s; left: whatever the engine says.
    writeFloatWav(folder / "call.wav",
        tones::stereo(tones::tone(200, 3, 16000),
            joined({tones::silence(1, 16000), tones::tone(500, 1, 16000), tones::silence(1, 16000)})));

    auto engine = std::make_shared<ScriptedEngine>();
    engine->answer = {{0, 1, 5}, {1, 2.5, 2}, {2.5, 3, 5}};
    ChannelAwareOptimizer optimizer(engine, StereoChannelSplitter{}, SimpleVAD{0.05f, 0.3, 0.3});
    auto segments = optimizer.diarize(folder / "call.wav", 2, 4);

    // The engine's ids are renumbered from 1 in ascending order, 2 to 1 and 5 to 2, although 5
    // speaks first; 0 is kept for the right channel. The list runs by start time, and at 1 s,
    // where both channels begin a segment, the left one comes first.
    std::vector<DiarizationSegment> expected = {{0, 1, 2}, {1, 2.5, 1}, {1, 2, 0}, {2.5, 3, 2}};
    ASSERT_EQ(segments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(segments[i].speakerLocalID, expected[i].speakerLocalID) << i;
        EXPECT_NEAR(segments[i].startSec, expected[i].startSec, 1e-9) << i;
        EXPECT_NEAR(segments[i].endSec, expected[i].endSec, 1e-9) << i;
    }
    EXPECT_EQ(engine->received.filename(), "left.wav");
    EXPECT_EQ(engine->minSpeakers, 2);
    EXPECT_EQ(engine->maxSpeakers, 4);
    EXPECT_TRUE(engine->received.parent_path().filename().string().starts_with("vondrel-channel-aware-"));
    EXPECT_FALSE(fs::exists(engine->received.parent_path())) << "the work folder is left behind";
}

TEST(ChannelAwareOptimizer, PassesFailuresOnAndLeavesNoWorkFolder)
{
    platform::testsupport::TemporaryFolder folder;
    writeFloatWav(folder / "mono.wav", tones::tone(200, 1, 16000));
    writeFloatWav(folder / "call.wav", tones::stereo(tones::tone(200, 1, 16000), tones::silence(1, 16000)));

    auto engine = std::make_shared<ScriptedEngine>();
    ChannelAwareOptimizer optimizer(engine, StereoChannelSplitter{}, SimpleVAD{});
    EXPECT_EQ(caught<StereoSplitError>([&] { optimizer.diarize(folder / "mono.wav", {}, {}); }),
        StereoSplitError::notStereo());
    // The mono file is refused before the engine is asked. This check has to precede the next run,
    // as received is never cleared.
    EXPECT_TRUE(engine->received.empty());

    engine->fail = true;
    EXPECT_EQ(caught<DiarizationError>([&] { optimizer.diarize(folder / "call.wav", {}, {}); }),
        DiarizationError::inferenceFailed("engine broke"));
    // A path here proves that the engine was reached; its work folder must be gone even though the
    // call ended in a throw.
    EXPECT_FALSE(engine->received.empty());
    EXPECT_FALSE(fs::exists(engine->received.parent_path()));

    // A silent right channel adds nothing.
    engine->fail = false;
    engine->answer = {{0, 1, 3}};
    auto segments = optimizer.diarize(folder / "call.wav", {}, {});
    // The left speaker is still numbered 1, not 0, with nobody on the right.
    EXPECT_EQ(segments, (std::vector<DiarizationSegment>{{0, 1, 1}}));
}

namespace {

// A low, loud voice (few zero crossings, high level) and a high, soft one.
platform::AudioBuffer lowVoice(int variant)
{
    // The variant moves the pitch a little, 110 Hz for 0 and 131 Hz for 3, so that segments of one
    // voice resemble each other without being identical.
    auto voice = tones::tone(110 + 7 * variant, 1, 16000, 0.45f);
    auto overtone = tones::tone(2 * (110 + 7 * variant), 1, 16000, 0.15f);
    for (int64_t i = 0; i < voice.frameCount(); ++i)
        voice.channel(0)[i] += overtone.channel(0)[i];
    return voice;
}

platform::AudioBuffer highVoice(int variant)
{
    return tones::tone(2300 + 150 * variant, 1, 16000, 0.08f);
}

// One-second ranges back to back: range i covers the i-th piece of a file joined from one-second
// voices.
std::vector<NaiveDiarizer::TimeRange> seconds(int count)
{
    std::vector<NaiveDiarizer::TimeRange> ranges;
    for (int i = 0; i < count; ++i)
        ranges.push_back({static_cast<double>(i), i + 1.0});
    return ranges;
}

} // namespace

TEST(NaiveDiarizer, TellsTwoAlternatingVoicesApartLargerFirst)
{
    platform::testsupport::TemporaryFolder folder;
    writeFloatWav(folder / "meeting.wav",
        joined({lowVoice(0), highVoice(0), lowVoice(1), highVoice(1), lowVoice(2), lowVoice(3), highVoice(2)}));
    EXPECT_EQ(NaiveDiarizer::diarize(folder / "meeting.wav", seconds(7)), (std::vector<int64_t>{0, 1, 0, 1, 0, 0, 1}));

    // The high voice holds more segments now and becomes speaker 0.
    writeFloatWav(folder / "other.wav",
        joined({highVoice(0), lowVoice(0), highVoice(1), highVoice(2), lowVoice(1), highVoice(3), lowVoice(2), highVoice(4)}));
    EXPECT_EQ(NaiveDiarizer::diarize(folder / "other.wav", seconds(8)), (std::vector<int64_t>{0, 1, 0, 0, 1, 0, 1, 0}));
}

TEST(NaiveDiarizer, FindsOneSpeakerInAMonotoneFile)
{
    platform::testsupport::TemporaryFolder folder;
    // At 16 kHz a period is 80 samples and ends with the second, so the copies join without a jump
    // and the six ranges sound alike.
    auto second = tones::tone(200, 1, 16000, 0.3f); // 200 whole periods
    writeFloatWav(folder / "monotone.wav", joined({second, second, second, second, second, second}));
    EXPECT_EQ(NaiveDiarizer::diarize(folder / "monotone.wav", seconds(6)), std::vector<int64_t>(6, 0));
}

TEST(NaiveDiarizer, DegradesTowardsOneSpeaker)
{
    platform::testsupport::TemporaryFolder folder;
    // No ranges give an empty answer; with ranges, a file that can't be read gives each of them
    // speaker 0 instead of an error.
    EXPECT_TRUE(NaiveDiarizer::diarize(folder / "missing.wav", {}).empty());
    EXPECT_EQ(NaiveDiarizer::diarize(folder / "missing.wav", seconds(3)), std::vector<int64_t>(3, 0));

    writeFloatWav(folder / "short.wav", joined({lowVoice(0), highVoice(0)}));
    EXPECT_EQ(NaiveDiarizer::diarize(folder / "short.wav", seconds(1)), std::vector<int64_t>{0});

    // Ranges too short, reversed, before the start or past the end are still
    // answered, one index each.
    std::vector<NaiveDiarizer::TimeRange> odd = {{0.2, 0.21}, {1.5, 1.2}, {-1, 0.5}, {5, 6}, {0, 1}, {1, 2},
        {std::nan(""), 1}};
    // Just the count is compared; which speaker such a range gets is left open. Answers pair with
    // ranges by index, so a dropped range would shift those after it.
    EXPECT_EQ(NaiveDiarizer::diarize(folder / "short.wav", odd).size(), odd.size());

    platform::AudioFile file(folder / "short.wav");
    auto widened = NaiveDiarizer::segmentFeatures(file, 0.2, 0.25, 16000);
    auto exact = NaiveDiarizer::segmentFeatures(platform::AudioFile(folder / "short.wav").read(3200, 4000).channel(0));
    EXPECT_EQ(widened, exact);
    // The file is 2 s long, so this range holds no samples and both features are zero.
    EXPECT_EQ(NaiveDiarizer::segmentFeatures(file, 5, 6, 16000), (NaiveDiarizer::Features{0, 0}));
    // A negative start counts as the start of the file, and 0.5 s is frame 8000.
    EXPECT_EQ(NaiveDiarizer::segmentFeatures(file, -1, 0.5, 16000),
        NaiveDiarizer::segmentFeatures(platform::AudioFile(folder / "short.wav").read(0, 8000).channel(0)));
}
