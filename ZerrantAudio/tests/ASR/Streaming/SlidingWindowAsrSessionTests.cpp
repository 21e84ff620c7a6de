#include "ZerrantAudio/ASR/Parakeet/AsrModelVersion.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindowAsrManager.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindowAsrSession.h"
#include "ZerrantAudio/ASR/Streaming/StreamingEouAsrManager.h"
#include "ZerrantAudio/ASR/Streaming/StreamingNemotronAsrManager.h"
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"
#include "ZerrantAudio/Testing/StreamingTinyModels.h"
#include "ZerrantAudio/tests/ASR/LoopbackHubTest.h"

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

class SessionTest : public testsupport::LoopbackHubTest {
protected:
    void SetUp() override
    {
        LoopbackHubTest::SetUp();
        modelSets::serveRepository(hub, AsrModelVersion::v3, {R"({"0": "▁a", "1": "▁b"})"});
    }

    void serveNemotron560()
    {
        streamingModels::NemotronModelSet set;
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

    size_t parakeetRequests() const { return hub.requestsFor(modelSets::repositoryId(AsrModelVersion::v3)); }

    RecordedLog log;
};

TEST_F(SessionTest, OneRecogniserPerSourceOverOneModelLoad)
{
    SlidingWindowAsrSession session;
    const auto config = SlidingWindowAsrConfig::defaultConfig();
    const auto microphone = session.createStream(AudioSource::microphone, config);
    const auto loadRequests = parakeetRequests();
    EXPECT_GT(loadRequests, 0u);

    EXPECT_EQ(session.createStream(AudioSource::microphone, config), microphone);
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Stream already exists for source: microphone. Returning existing stream.").size(), 1u);

    const auto system = session.createStream(AudioSource::system, config);
    EXPECT_NE(system, microphone);
    EXPECT_EQ(system->source(), AudioSource::system);
    EXPECT_EQ(parakeetRequests(), loadRequests);
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Loading ASR models for session...").size(), 1u);
    EXPECT_EQ(session.activeStreams().size(), 2u);
    EXPECT_EQ(session.getStream(AudioSource::system), system);

    session.removeStream(AudioSource::system);
    session.removeStream(AudioSource::system);
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Removed stream for source: ").size(), 1u);
    EXPECT_EQ(session.getStream(AudioSource::system), nullptr);
}

TEST_F(SessionTest, ConcurrentCreationForOneSourceMakesOneRecogniser)
{
    const auto repo = modelSets::repositoryId(AsrModelVersion::v3);
    const std::string held = "Preprocessor.mlmodelc/model.pt";
    hub.holdFile(repo, held);
    SlidingWindowAsrSession session;
    const auto config = SlidingWindowAsrConfig::defaultConfig();
    auto first = std::async(std::launch::async, [&] { return session.createStream(AudioSource::microphone, config); });
    while (hub.fileRequests(repo, held) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto second = std::async(std::launch::async, [&] { return session.createStream(AudioSource::microphone, config); });
    hub.releaseFile(repo, held);
    const auto a = first.get();
    const auto b = second.get();
    EXPECT_EQ(a, b);
    EXPECT_EQ(hub.fileRequests(repo, held), 1u);
    EXPECT_EQ(session.activeStreams().size(), 1u);
}

TEST_F(SessionTest, AFailedCreationStoresNothingAndTheNextTriesAgain)
{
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
    EXPECT_EQ(madeNemotron->mlConfiguration(), cpu);
}

TEST_F(SessionTest, CleanupStopsAndForgetsEverything)
{
    serveEou160();
    SlidingWindowAsrSession session;
    const auto stream = session.createStream(AudioSource::microphone, SlidingWindowAsrConfig::defaultConfig());
    const auto engine = session.createEngine(StreamingModelVariant::parakeetEou160ms, AudioSource::system);
    auto* eou = dynamic_cast<StreamingEouAsrManager*>(engine.get());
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
    EXPECT_EQ(log.messagesOf("SlidingWindowSession", "Loading ASR models for session...").size(), 2u);
}

} // namespace
} // namespace zerrant::SlidingWindowAsrSessionTesting
