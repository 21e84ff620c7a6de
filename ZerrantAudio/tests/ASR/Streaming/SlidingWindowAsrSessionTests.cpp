/*
 * Tests a session that hands out one recogniser stream and one streaming engine per audio source,
 * with a loopback hub serving tiny models in place of real downloads. The fixture serves the v3
 * model set for every test, and a test that needs a streaming engine's models adds their folder
 * before asking for that engine. Results are judged by pointer identity, by the hub's request
 * counts and by exact log lines, so reuse can be told apart from a silent rebuild. The last test
 * also pushes synthetic 48 kHz audio through engines and checks the text that comes out.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrModelVersion.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrSession.h"
#include "ZerrantAudio/ASR/Streaming/StreamingEouAsrManager.h"
#include "ZerrantAudio/ASR/Streaming/StreamingNemotronAsrManager.h"
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"
#include "ZerrantAudio/Testing/StreamingTinyModels.h"
#include "ZerrantAudio/tests/ASR/LoopbackHubTest.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Testing/RecordedLog.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace zerrant::SlidingWindowAsrSessionTesting {
namespace {

namespace fs = std::filesystem;
namespace modelSets = testsupport::ParakeetModelSetTinyModels;
namespace streamingModels = testsupport::StreamingTinyModels;
using platform::testsupport::RecordedLog;

// gtest constructs a new fixture for each test, so request counts and log lines from one test do
// not leak into the next. The exact counts below depend on that.
class SessionTest : public testsupport::LoopbackHubTest {
protected:
    void SetUp() override
    {
        // The hub belongs to the base fixture, so the base set-up runs before anything is served
        // from it.
        LoopbackHubTest::SetUp();
        modelSets::serveRepository(hub, AsrModelVersion::v3, {R"({"0": "▁a", "1": "▁b"})"});
    }

    void serveNemotron560()
    {
        streamingModels::NemotronModelSet set;
        // Both fields describe the same chunk: 56 mel frames of 10 ms each make 560 ms. Change
        // them together, along with the folder name given to the hub.
        set.chunkMelFrames = 56;
        set.chunkMs = 560;
        hub.addFolder("ZerrantInference/nemotron-speech-streaming-en-0.6b-coreml", set.write(home.path() / "nemotron560"),
            "nemotron_coreml_560ms");
    }

    void serveEou160()
    {
        streamingModels::EouModelSet set;
        hub.addFolder("ZerrantInference/parakeet-realtime-eou-120m-coreml", set.write(home.path() / "eou160"), "160ms");
    }

    // Counts requests for the v3 repository alone, so traffic for the streaming engines' folders
    // does not disturb the comparison.
    size_t parakeetRequests() const { return hub.requestsFor(modelSets::repositoryId(AsrModelVersion::v3)); }

    RecordedLog log;
};

TEST_F(SessionTest, OneRecogniserPerSourceOverOneModelLoad)
{
    SlidingWindowAsrSession session;
    const auto config = SlidingWindowAsrConfig::defaultConfig();
    const auto microphone = session.createStream(AudioSource::microphone, config);
    // Baseline taken after the first load. The check that it is above zero keeps the later
    // equality from passing as 0 == 0.
    const auto loadRequests = parakeetRequests();
    EXPECT_GT(loadRequests, 0u);

    EXPECT_EQ(session.createStream(AudioSource::microphone, config), microphone);
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Stream already exists for source: microphone. Returning existing stream.").size(), 1u);

    const auto system = session.createStream(AudioSource::system, config);
    EXPECT_NE(system, microphone);
    EXPECT_EQ(system->source(), AudioSource::system);
    // The second source gets its own recogniser but adds no hub traffic, which shows that both
    // streams share one model load.
    EXPECT_EQ(parakeetRequests(), loadRequests);
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Loading ASR models for session...").size(), 1u);
    EXPECT_EQ(session.activeStreams().size(), 2u);
    EXPECT_EQ(session.getStream(AudioSource::system), system);

    session.removeStream(AudioSource::system);
    // The repeated removal must be harmless and silent: two calls, yet one log line is expected.
    session.removeStream(AudioSource::system);
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Removed stream for source: ").size(), 1u);
    EXPECT_EQ(session.getStream(AudioSource::system), nullptr);
}

// Holding back one model file keeps the first creation stuck in its load while a second one is
// started for the same source. Both callers must receive the same stream.
TEST_F(SessionTest, ConcurrentCreationForOneSourceMakesOneRecogniser)
{
    const auto repo = modelSets::repositoryId(AsrModelVersion::v3);
    const std::string held = "Preprocessor.mlmodelc/model.pt";
    hub.holdFile(repo, held);
    SlidingWindowAsrSession session;
    const auto config = SlidingWindowAsrConfig::defaultConfig();
    auto first = std::async(std::launch::async, [&] { return session.createStream(AudioSource::microphone, config); });
    // Waits until the first thread has really asked for the held file. Without this the second
    // call could start first and the overlap would be left to chance.
    while (hub.fileRequests(repo, held) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto second = std::async(std::launch::async, [&] { return session.createStream(AudioSource::microphone, config); });
    hub.releaseFile(repo, held);
    const auto a = first.get();
    const auto b = second.get();
    EXPECT_EQ(a, b);
    // A single request for the held file means the second caller did not begin a download of its
    // own.
    EXPECT_EQ(hub.fileRequests(repo, held), 1u);
    EXPECT_EQ(session.activeStreams().size(), 1u);
}

TEST_F(SessionTest, AFailedCreationStoresNothingAndTheNextTriesAgain)
{
    // With files answering 404 the load throws. The same session is then used again, so a failed
    // load must leave neither a stored stream nor a remembered error that would block the retry.
    hub.setFileStatus(404);
    SlidingWindowAsrSession session;
    EXPECT_ANY_THROW(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()));
    EXPECT_FALSE(session.hasLoadedModels());
    EXPECT_TRUE(session.activeStreams().empty());
    hub.setFileStatus(200);
    EXPECT_NE(session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig()), nullptr);
}

TEST_F(SessionTest, EnginesFollowTheirVariantAndStayPerSource)
{
    serveNemotron560();
    SlidingWindowAsrSession session;
    const auto engine = session.createEngine(StreamingModelVariant::nemotron560ms, AudioSource::system);
    const auto* nemotron = dynamic_cast<StreamingNemotronAsrManager*>(engine.get());
    ASSERT_NE(nemotron, nullptr);
    EXPECT_EQ(nemotron->requestedChunkSize(), NemotronChunkSize::ms560);
    EXPECT_EQ(engine->displayName(), "Nemotron 0.6B (560ms)");
    // A source that already has an engine gets that engine back even when another variant is asked
    // for. The 160 ms set is not served yet at this point, so building it here could not succeed
    // from the hub.
    EXPECT_EQ(session.createEngine(StreamingModelVariant::parakeetEou160ms, AudioSource::system), engine);
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Engine already exists for source: system. Returning existing engine.").size(), 1u);
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Creating Nemotron 0.6B (560ms) engine for source: system").size(), 1u);

    // Replacing it: remove, then the next variant is built.
    serveEou160();
    session.removeEngine(AudioSource::system);
    const auto replaced = session.createEngine(StreamingModelVariant::parakeetEou160ms, AudioSource::system);
    EXPECT_NE(dynamic_cast<StreamingEouAsrManager*>(replaced.get()), nullptr);
    EXPECT_EQ(session.getEngine(AudioSource::microphone), nullptr);
}

// Builds managers without a session. Neither model set is put on the hub here, so construction has
// to work before any of their files are available.
TEST_F(SessionTest, FactoryFollowsTheTable)
{
    const auto eou = createManager(StreamingModelVariant::parakeetEou320ms);
    const auto* made = dynamic_cast<StreamingEouAsrManager*>(eou.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->chunkSize(), StreamingChunkSize::ms320);
    EXPECT_EQ(made->eouDebounceMs(), 1280);
    EXPECT_FALSE(made->debugFeatures());
    EXPECT_EQ(made->configuration(), platform::ModelConfiguration{});
    const platform::ModelConfiguration cpu{platform::ComputeUnits::cpuOnly};
    const auto nemotron = createManager(StreamingModelVariant::nemotron1120ms, cpu);
    const auto* madeNemotron = dynamic_cast<StreamingNemotronAsrManager*>(nemotron.get());
    ASSERT_NE(madeNemotron, nullptr);
    EXPECT_EQ(madeNemotron->requestedChunkSize(), NemotronChunkSize::ms1120);
    // The configuration passed in must reach the manager, while the call above without one must
    // give a default-constructed configuration.
    EXPECT_EQ(madeNemotron->mlConfiguration(), cpu);
}

TEST_F(SessionTest, CleanupStopsAndForgetsEverything)
{
    serveEou160();
    SlidingWindowAsrSession session;
    const auto stream = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    const auto engine = session.createEngine(StreamingModelVariant::parakeetEou160ms, AudioSource::system);
    // The raw pointer stays usable after cleanup because the local engine handle still owns the
    // object once the session has dropped it.
    auto* eou = dynamic_cast<StreamingEouAsrManager*>(engine.get());
    // Leaves audio pending in the engine, so the zero count after cleanup proves a reset and not
    // just an engine that was never fed.
    eou->appendSilence(1);
    session.cleanup();
    EXPECT_TRUE(session.activeStreams().empty());
    EXPECT_EQ(session.getEngine(AudioSource::system), nullptr);
    EXPECT_FALSE(session.hasLoadedModels());
    EXPECT_EQ(eou->pendingSampleCount(), 0);
    EXPECT_EQ(stream->finish(), "");
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Cancelled stream for source: microphone").size(), 1u);
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Reset engine for source: system").size(), 1u);

    session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    // The log covers the whole test: one load before cleanup and one after it, so the session can
    // be used again but must reload its models.
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Loading ASR models for session...").size(), 2u);
}

// Capture-rate buffers of `samples` (16 kHz) resampled to 48 kHz by repetition.
void streamAt48k(StreamingAsrManager& engine, const std::vector<float>& samples)
{
    std::vector<float> capture;
    for (const float sample : samples)
        capture.insert(capture.end(), 3, sample);
    for (size_t at = 0; at < capture.size(); at += 4096) {
        const auto end = std::min(capture.size(), at + 4096);
        engine.appendAudio(platform::AudioBuffer::mono(48000,
            std::vector<float>(capture.begin() + static_cast<std::ptrdiff_t>(at), capture.begin() + static_cast<std::ptrdiff_t>(end))));
        engine.processBufferedAudio();
    }
}

TEST_F(SessionTest, MicrophoneAndSystemAudioEndToEnd)
{
    // End of utterance at 1280 ms: a pause is the end-of-utterance token
    // alone, two tones are the words "w7" and "w8".
    constexpr double firstWord = 2000;
    constexpr double secondWord = 1000;
    // The script is indexed by tone code, so it needs the larger code plus one entries. The two
    // tones must have different, nonzero codes, or one entry would overwrite another; entry 0 is
    // the one silence selects.
    std::vector<streamingModels::ScriptedFrame> script(
        static_cast<size_t>(std::max(streamingModels::toneCode(firstWord), streamingModels::toneCode(secondWord)) + 1));
    script[0].tokens = {{1024, 1}};
    script[static_cast<size_t>(streamingModels::toneCode(firstWord))].tokens = {{7, 1}};
    script[static_cast<size_t>(streamingModels::toneCode(secondWord))].tokens = {{8, 1}};
    streamingModels::EouModelSet eou;
    eou.chunkSize = StreamingChunkSize::ms1280;
    eou.script = script;
    const std::string eouRepo = "ZerrantInference/parakeet-realtime-eou-120m-coreml";
    hub.addFolder(eouRepo, eou.write(home.path() / "eou1280"), "1280ms");
    serveNemotron560();
    const std::string nemotronRepo = "ZerrantInference/nemotron-speech-streaming-en-0.6b-coreml";

    SlidingWindowAsrSession session;
    const auto microphone = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    EXPECT_EQ(microphone->source(), AudioSource::microphone);
    const auto engine = session.createEngine(StreamingModelVariant::parakeetEou1280ms, AudioSource::system);
    // The reference form of the cast throws if the engine is of another type, which fails the test
    // at once.
    auto& endOfUtterance = dynamic_cast<StreamingEouAsrManager&>(*engine);
    std::vector<std::string> partials;
    std::vector<std::string> ends;
    engine->setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    endOfUtterance.setEouCallback([&](const std::string& text) { ends.push_back(text); });

    // Each tone lasts 1.28 s, or 20480 samples at 16 kHz, exactly one chunk. The sequence is word
    // 7, word 8, three silent chunks, then word 7 again: six chunks in all.
    std::vector<float> speech = streamingModels::tone(firstWord, 1.28);
    for (const auto& piece : {streamingModels::tone(secondWord, 1.28), std::vector<float>(3 * 20480, 0.0f),
             streamingModels::tone(firstWord, 1.28)})
        speech.insert(speech.end(), piece.begin(), piece.end());
    streamAt48k(*engine, speech);
    // Three silent chunks produce one callback, not three, and it carries the text so far. The
    // last word has no pause after it, so it adds no second entry.
    EXPECT_EQ(ends, std::vector<std::string>{"w7 w8"});
    // The converter's held-back tail completes the last word's window in finish().
    EXPECT_EQ(engine->finish(), "w7 w8 w7");
    // Partials are cumulative and come once per word; the pause adds none.
    EXPECT_EQ(partials, (std::vector<std::string>{"w7", "w7 w8", "w7 w8 w7"}));

    session.removeEngine(AudioSource::system);
    const auto nemotron = session.createEngine(StreamingModelVariant::nemotron560ms, AudioSource::system);
    // 17920 samples at 16 kHz are 1.12 s, exactly two 560 ms chunks.
    streamAt48k(*nemotron, std::vector<float>(17920, 0.0f));
    EXPECT_EQ(nemotron->finish(), "0");
    // Engines are not counted among the active streams, so only the microphone stream remains in
    // the total.
    EXPECT_EQ(session.activeStreams().size(), 1u);

    // Each set came from the hub once; a second session needs no request at all.
    const auto requests = hub.requestCount();
    EXPECT_GT(hub.requestsFor(eouRepo), 0u);
    EXPECT_GT(hub.requestsFor(nemotronRepo), 0u);
    // From here any download or listing would fail, so the second session can only succeed with
    // models that are already local. The unchanged total also rules out requests that failed and
    // were ignored.
    hub.setFileStatus(500);
    hub.setListingStatus(500);
    SlidingWindowAsrSession second;
    second.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    second.createEngine(StreamingModelVariant::parakeetEou1280ms, AudioSource::system);
    // A source holds one engine at a time; without this removal the next call would return the
    // existing engine and never load the other set.
    second.removeEngine(AudioSource::system);
    second.createEngine(StreamingModelVariant::nemotron560ms, AudioSource::system);
    EXPECT_EQ(hub.requestCount(), requests);
    session.cleanup();
    second.cleanup();
}

} // namespace
} // namespace zerrant::SlidingWindowAsrSessionTesting
