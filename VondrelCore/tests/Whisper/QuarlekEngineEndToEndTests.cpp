/*
 * Runs the adapter with real recognisers, from downloading a model to written subtitle files,
 * against a hub on the local machine. Tiny scripted models make the transcript predictable, so
 * segments are compared by text and time. Loading and transcribing are separate steps: loadModel
 * fetches a model by name, and the first transcription loads it into memory, which is where broken
 * files show up. Tests of offline use fill a download folder with one engine, then give a fresh
 * engine the same folder while every request is refused.
 */
#include "VondrelCore/Whisper/QuarlekEngine.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Testing/LoopbackModelHub.h"
#include "Quarlek/Testing/TinyModelFolder.h"
#include "Quarlek/Testing/WhisperCheckpointFiles.h"
#include "Quarlek/TextDecoder/CheckpointTextDecoder.h"
#include "Quarlek/Writers/WriteJSON.h"
#include "Quarlek/Writers/WriteSRT.h"
#include "Quarlek/Writers/WriteVTT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>

using namespace vondrel;
using quarlek::testsupport::TinyModelFolder;
namespace fs = std::filesystem;

namespace {

const std::string kModel = "openai_whisper-base";

// A 440 Hz tone as a 16 kHz file: loud, the tiny models hear English; faint
// on an offset, Chinese.
void writeTone(const fs::path& path, double seconds, float amplitude, float offset = 0)
{
    auto audio = platform::testsupport::tone(440, seconds, 16000, amplitude);
    // The offset shifts the whole wave: amplitude 0.1 on 0.9 gives samples between 0.8 and 1.0,
    // still within full scale.
    for (float& sample : audio.channel(0))
        sample += offset;
    platform::writeAudioFile(path, audio, {"pcm_f32le"});
}

// A loopback Hub serving the tiny models (their tokenizer beside them) under
// the model's name, adapters downloading into the test's folder, and a 3 s
// recording: the scripted window moves on by 1.5 s, so two windows.
struct EndToEndTest : ::testing::Test {
    void SetUp() override
    {
        // Runs anew for each test, so request counts and downloads start from nothing.
        TinyModelFolder::serve(hub, TinyModelFolder::write(scratch / "built", TinyModelFolder::scriptedDecoder()), kModel);
        writeTone(recording, 3.0, 0.8f);
    }

    std::unique_ptr<QuarlekEngine> adapter() const
    {
        // Each call builds a new engine, but all engines of one test share the download folder. A
        // second adapter therefore finds what the first one fetched.
        return std::make_unique<QuarlekEngine>(QuarlekEngine::recogniserFactory(scratch / "downloads"));
    }

    // The script's two segments in each window, the second window from 1.5 s.
    static void expectScript(const std::vector<TranscribedSegment>& segments)
    {
        struct Expected {
            double start;
            double end;
            const char* text;
        };
        // The last two rows are the first two moved by 1.5 s: 0.0 to 0.8 becomes 1.5 to 2.3, and
        // 1.0 to 1.5 becomes 2.5 to 3.0.
        const Expected expected[] = {{0.0, 0.8, "Hello world"}, {1.0, 1.5, "Hello"}, {1.5, 2.3, "Hello world"},
            {2.5, 3.0, "Hello"}};
        // Stops the helper on a wrong count, so the loop cannot read past the end of the expected
        // rows.
        ASSERT_EQ(segments.size(), std::size(expected));
        for (size_t i = 0; i < segments.size(); ++i) {
            SCOPED_TRACE(i);
            // The times are compared with a small tolerance because a value such as 0.8 has no
            // exact binary form and differs slightly between float and double.
            EXPECT_NEAR(segments[i].startSec, expected[i].start, 1e-5);
            EXPECT_NEAR(segments[i].endSec, expected[i].end, 1e-5);
            EXPECT_EQ(segments[i].text, expected[i].text);
            // Every scripted token wins by a wide margin.
            EXPECT_GT(segments[i].confidence, 0.99);
            EXPECT_LE(segments[i].confidence, 1.0);
        }
    }

    // Must stay ahead of recording, whose initialiser uses it. Members are destroyed in reverse
    // order, so the folder also outlasts the hub.
    platform::TemporaryFolder scratch;
    quarlek::testsupport::LoopbackModelHub hub;
    fs::path recording = scratch / "memo.wav";
};

std::string expectedFile(const std::string& name)
{
    // The folder of expected files comes from a macro set by the build, so the test does not
    // depend on the working directory.
    return platform::readFile(fs::path(VONDREL_WHISPER_EXPECTED) / name);
}

} // namespace

TEST_F(EndToEndTest, AFileOfTwoWindowsBecomesTheScriptedSegmentsAndItsFiles)
{
    const auto engine = adapter();
    engine->loadModel(kModel);
    expectScript(engine->transcribe(recording, std::nullopt, std::string("en")));

    // The same run's result written out; timings are the machine's and are
    // left out of the comparison.
    const auto results = engine->recogniser()->transcribe(recording.string(),
        QuarlekEngine::decodingOptions(std::string("en"), std::nullopt));
    // One audio file gives one result, even though it was decoded in two windows.
    ASSERT_EQ(results.size(), 1u);
    auto& result = *results.front();
    EXPECT_EQ(result.language.get(), "en");
    result.timings.set({});
    const auto out = scratch / "out";
    fs::create_directories(out);
    const quarlek::WriteJSON json(out.string());
    const quarlek::WriteSRT srt(out.string());
    const quarlek::WriteVTT vtt(out.string());
    // The casts give the three writers one common pointer type, which the braced list needs. All
    // of them get the same base name, and each adds its own extension, as the reads below show.
    for (const quarlek::ResultWriting* writer : {static_cast<const quarlek::ResultWriting*>(&json),
             static_cast<const quarlek::ResultWriting*>(&srt), static_cast<const quarlek::ResultWriting*>(&vtt)})
        ASSERT_TRUE(writer->write(result, "memo").succeeded());
    EXPECT_EQ(platform::readFile(out / "memo.json"), expectedFile("two-windows.json"));
    EXPECT_EQ(platform::readFile(out / "memo.srt"), expectedFile("two-windows.srt"));
    EXPECT_EQ(platform::readFile(out / "memo.vtt"), expectedFile("two-windows.vtt"));
}

TEST_F(EndToEndTest, AWindowThatDecodesOnlyTimestampsGivesNoSegmentAndTheNextWindowsDo)
{
    // 2 s of silence, where the decoder says "<|0.00|><|0.00|>" and the seek
    // stands, then 3 s of tone: the script from 2 s on, the window after it
    // from 3.5 s.
    const std::string model = "openai_whisper-small";
    // Served beside the fixture's model under another name, so this test picks the decoder that
    // stays mute in silence.
    TinyModelFolder::serve(hub,
        TinyModelFolder::write(scratch / "mute", TinyModelFolder::scriptedDecoderMuteInSilence()), model);
    // 80000 samples at 16 kHz are 5 s. The tone starts at sample 32000, which is 2 s, and fills
    // the remaining 3 s.
    std::vector<float> samples(80000, 0.0f);
    for (size_t i = 32000; i < samples.size(); ++i)
        samples[i] = 0.8f * float(std::sin(2 * M_PI * 440 * double(i) / 16000));
    const auto file = scratch / "quiet-start.wav";
    platform::writeAudioFile(file, platform::AudioBuffer::mono(16000, samples), {"pcm_f32le"});

    const auto engine = adapter();
    engine->loadModel(model);
    const auto segments = engine->transcribe(file, std::nullopt, std::string("en"));
    struct Expected {
        double start;
        const char* text;
    };
    // The first spoken window starts at 2 s and the next 1.5 s later, at 3.5 s; the second segment
    // of each lies 1 s further on.
    const Expected expected[] = {{2.0, "Hello world"}, {3.0, "Hello"}, {3.5, "Hello world"}, {4.5, "Hello"}};
    ASSERT_EQ(segments.size(), std::size(expected));
    for (size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(segments[i].startSec, expected[i].start, 1e-5);
        EXPECT_EQ(segments[i].text, expected[i].text);
    }

    // The recogniser itself still hands back the silent window's empty segment.
    const auto results
        = engine->recogniser()->transcribe(file.string(), QuarlekEngine::decodingOptions(std::string("en"), std::nullopt));
    ASSERT_EQ(results.size(), 1u);
    const auto all = results.front()->segments.get();
    // Four spoken segments and the empty one in front, which the adapter's own transcribe left out
    // above.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front().seek, 0);
    // Converting a segment strips its timestamp tokens and leaves empty text. The conversion does
    // not drop the segment, so code that calls it directly has to expect empty ones.
    EXPECT_EQ(QuarlekEngine::transcribedSegment(all.front()).text, "");
}

TEST_F(EndToEndTest, ACachedModelTranscribesWithTheNetworkRefused)
{
    {
        const auto first = adapter();
        first->loadModel(kModel);
        // A full transcription, not just a load, so that anything fetched as late as the first
        // decode is in the folder too.
        first->transcribe(recording, std::nullopt, std::string("en"));
    }

    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    // Stays in force until the end of the test, covering both the load and the transcription
    // below.
    platform::testsupport::ScopedRequestHook offline(refuse);
    const size_t served = hub.requestCount();
    const auto engine = adapter();
    engine->loadModel(kModel);
    expectScript(engine->transcribe(recording, std::nullopt, std::string("en")));
    // Counting the attempts matters as well as the result: an engine that asked, was refused and
    // fell back to its files would give the same segments.
    EXPECT_EQ(refuse->asked.load(), 0);
    EXPECT_EQ(hub.requestCount(), served);
}

TEST_F(EndToEndTest, TwoTranscriptionsStartedAtOnceOnAFreshEngineBothSucceed)
{
    const auto engine = adapter();
    engine->loadModel(kModel);
    // Atomic because the callback may run on either of the two transcription threads.
    std::atomic<int> loads{0};
    // Installed after loadModel and before the first transcription, so it sees the models being
    // read into memory, which happens on first use.
    engine->recogniser()->setModelStateCallback([&](auto, quarlek::ModelState state) {
        if (state == quarlek::ModelState::loading)
            ++loads;
    });

    // Holds both threads at the same point, so that they reach the unloaded engine close together
    // instead of one after the other.
    std::promise<void> start;
    const auto go = start.get_future().share();
    auto transcription = [&] {
        go.wait();
        return engine->transcribe(recording, std::nullopt, std::string("en"));
    };
    // Without the async policy the library may defer the call until get(), and the two
    // transcriptions would then run in sequence.
    auto first = std::async(std::launch::async, transcription);
    auto second = std::async(std::launch::async, transcription);
    start.set_value();
    expectScript(first.get());
    expectScript(second.get());
    EXPECT_EQ(loads.load(), 1) << "the second waited for the first's load";
}

TEST_F(EndToEndTest, WithoutALanguageTheRecogniserDetectsIt)
{
    const auto chinese = scratch / "chinese.wav";
    // Faint on a high offset is the signal the tiny models take for Chinese.
    writeTone(chinese, 2.0, 0.1f, 0.9f);
    const auto engine = adapter();
    engine->loadModel(kModel);
    EXPECT_EQ(engine->transcribe(chinese, std::nullopt, std::nullopt).at(0).text, "Hello world");

    const auto results =
        engine->recogniser()->transcribe(chinese.string(), QuarlekEngine::decodingOptions(std::nullopt, std::nullopt));
    // Read from the recogniser's result, because the adapter's segments are checked here for text
    // alone and do not show the language.
    EXPECT_EQ(results.at(0)->language.get(), "zh") << "not forced to English";
}

TEST_F(EndToEndTest, ModelFilesThatCannotLoadFailTheFirstTranscriptionNotTheLoad)
{
    hub.addModel("openai_whisper-tiny"); // placeholder bytes, not models
    const auto engine = adapter();
    // Must not throw: the files are fetched here but not yet parsed.
    engine->loadModel("openai_whisper-tiny");
    try {
        engine->transcribe(recording, std::nullopt, std::string("en"));
        // Reached if no error came. Without it a transcription that wrongly succeeded would let
        // the test pass.
        ADD_FAILURE() << "transcribed";
    } catch (const TranscriptionError& error) {
        // The kind alone is compared, so the wording of the underlying error may change.
        EXPECT_EQ(error.kind(), TranscriptionError::Kind::transcriptionFailed);
    }
}

// With nothing in the recogniser's own repository, "openai_whisper-base" is
// the public checkpoint of "openai/whisper-base": downloaded once into a
// fresh folder, run on the checkpoint's stages, then used again with every
// request refused, giving the same segments. Random weights on noise often
// fall back to sampling, so the segments are compared from a greedy decode
// without fallback. Here they decode "<|0.00|><|0.00|>" and no text, which
// the adapter leaves out.
TEST(QuarlekEngineCheckpoint, DownloadsThePublicCheckpointAndTranscribesAgainOffline)
{
    const auto expectOnlyText = [](const std::vector<TranscribedSegment>& segments) {
        for (const auto& segment : segments)
            EXPECT_FALSE(segment.text.empty()) << segment.startSec;
    };
    platform::TemporaryFolder scratch;
    const fs::path recording = scratch / "noise.wav";
    platform::writeAudioFile(recording,
        platform::AudioBuffer::mono(16000, quarlek::testsupport::WhisperCheckpointFiles::audio("noise")), {"pcm_f32le"});
    const auto adapter = [&] { return QuarlekEngine(QuarlekEngine::recogniserFactory(scratch / "downloads")); };
    const auto onCheckpoint = [](const QuarlekEngine& engine) {
        // The type of the text decoder tells which kind of model was loaded; a cast that gives
        // null means the engine is not on the checkpoint's stages.
        return dynamic_cast<quarlek::CheckpointTextDecoder*>(engine.recogniser()->textDecoder().get()) != nullptr;
    };

    const auto greedy = [&](const QuarlekEngine& engine) {
        auto options = QuarlekEngine::decodingOptions(std::string("en"), std::nullopt);
        // With no fallback there is no second decode at a higher temperature, so no random
        // sampling enters and two runs can be compared.
        options.temperatureFallbackCount = 0;
        std::vector<TranscribedSegment> segments;
        // Goes round the adapter's transcribe, which would leave out the segments without text and
        // with them everything there is to compare.
        for (const auto& result : engine.recogniser()->transcribe(recording.string(), options))
            for (const auto& segment : result->segments.get())
                segments.push_back(QuarlekEngine::transcribedSegment(segment));
        return segments;
    };

    std::vector<TranscribedSegment> first;
    {
        // The hub lives in this block, so it is gone before the second run, which has just the
        // download folder to work from.
        quarlek::testsupport::LoopbackModelHub hub;
        hub.addFolder("openai/whisper-base",
            quarlek::testsupport::WhisperCheckpointFiles::writeCheckpoint(scratch / "served"));
        auto engine = adapter();
        engine.loadModel(kModel);
        expectOnlyText(engine.transcribe(recording, std::nullopt, std::nullopt));
        EXPECT_TRUE(onCheckpoint(engine));
        first = greedy(engine);
        // The files are stored under the public repository's name, not under the name passed to
        // loadModel.
        EXPECT_TRUE(fs::exists(scratch / "downloads" / "models" / "openai" / "whisper-base" / "model.safetensors"));
    }
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(first.empty());

    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    platform::testsupport::ScopedRequestHook offline(refuse);
    auto engine = adapter();
    engine.loadModel(kModel);
    expectOnlyText(engine.transcribe(recording, std::nullopt, std::nullopt));
    EXPECT_TRUE(onCheckpoint(engine));
    const auto again = greedy(engine);
    EXPECT_EQ(refuse->asked.load(), 0);
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].text, first[i].text);
        // Both runs do the same arithmetic on the same input, so the times must agree to within
        // rounding and no wider tolerance is needed.
        EXPECT_DOUBLE_EQ(again[i].startSec, first[i].startSec);
        EXPECT_DOUBLE_EQ(again[i].endSec, first[i].endSec);
    }
}
