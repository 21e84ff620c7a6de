#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Testing/ScopedEnvironment.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Testing/KeywordEmbedder.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "ZerrantAudio/Testing/FakeHub.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"
#include "ZerrantAudio/Testing/SortformerTestSupport.h"

using namespace vondrel;
using namespace std::chrono_literals;
using platform::testsupport::ScopedEnvironment;
namespace fs = std::filesystem;

namespace {

// Live windows hear "live words"; the finished recording, two lines.
class ScriptedRecogniser : public test::FakeWhisper {
public:
    explicit ScriptedRecogniser(fs::path recordings)
        : recordings_(std::move(recordings))
    {
    }
    std::vector<TranscribedSegment> transcribe(
        const fs::path& file, const std::optional<std::string>&, const std::optional<std::string>&) override
    {
        std::lock_guard lock(mutex);
        if (file.parent_path() != recordings_) {
            ++windows;
            return {{0.0, 1.0, "live words", 0.9}};
        }
        finals.push_back(file);
        return {{0.5, 4.0, "We ship the budget on Friday.", 0.9}, {5.0, 9.0, "Bo sends it to finance.", 0.9}};
    }
    int windows = 0;
    std::vector<fs::path> finals;

private:
    fs::path recordings_;
};

// The program's live speaker detection, noting every slot it reports.
class WatchedStreamingDiarizer : public StreamingDiarizer {
public:
    ~WatchedStreamingDiarizer() override { endLiveWork(); }
    std::optional<int64_t> process(std::span<const float> samples, double sampleRate) override
    {
        const auto slot = StreamingDiarizer::process(samples, sampleRate);
        std::lock_guard lock(mutex);
        if (slot)
            seen.push_back(*slot);
        return slot;
    }
    std::vector<int64_t> reported() const
    {
        std::lock_guard lock(mutex);
        return seen;
    }

private:
    mutable std::mutex mutex;
    std::vector<int64_t> seen;
};

} // namespace

// The whole road of a meeting: the test sound server's sine microphone, live
// windows and live speaker detection, then the finished file through the
// neural diarizer (tiny models from a loopback hub), learned names, a title
// and notes from a loopback Anthropic API, and the retrieval index.
TEST_F(AppStateRecording, AMeetingGoesFromTheMicrophoneToNotesAndBackFromTheLibraryFile)
{
    zerrant::testsupport::FakeHub hub;
    zerrant::testsupport::OfflineDiarizerTinyModels::serveRepository(hub);
    platform::testsupport::TemporaryFolder build;
    zerrant::testsupport::TinySortformer{}.write(build.path() / "Sortformer_v2.1.mlmodelc");
    hub.addTree("ZerrantInference/diar-streaming-sortformer-coreml", build.path() / "Sortformer_v2.1.mlmodelc",
        "Sortformer_v2.1.mlmodelc");
    platform::testsupport::TemporaryFolder data;
    ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()};
    ScopedEnvironment modelRegistry{"MODEL_REGISTRY_URL", std::nullopt};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnvironment token{"HF_TOKEN", std::nullopt};

    test::AnthropicStandIn api;
    api.script({{200, test::AnthropicStandIn::textReply("Budget Planning")},
        {200, test::AnthropicStandIn::textReply("## Budget\n- Ships Friday")}});
    variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-test";
    retrievalIndexing = true;
    makeEmbeddingService = [this](const std::string&) {
        EmbeddingService::Options options;
        options.loader = [](const fs::path&) { return std::make_shared<testsupport::KeywordEmbedder>(std::vector<std::string>{"budget"}); };
        fs::create_directories(folder / "model");
        return std::make_shared<EmbeddingService>((folder / "model").string(), options);
    };
    auto recogniser = std::make_shared<ScriptedRecogniser>(recordingsFolder());
    whisper = recogniser;
    auto live = std::make_shared<WatchedStreamingDiarizer>();
    streamingDiarizer = live;
    zerrantDiarizer = std::make_shared<ZerrantDiarizer>();
    state = makeState();
    state->setAISummaryModel(AISummaryModel::sonnet);
    state->setLearnedSpeakers({LearnedSpeaker{"Ana", 3, clock->wallNow()}, LearnedSpeaker{"Bo", 1, clock->wallNow()}});

    start();
    const auto id = *state->liveRecordingID;
    const auto liveTurns = [&] {
        auto it = state->transcriptByRecording().find(id);
        return it == state->transcriptByRecording().end() ? std::vector<TranscriptTurn>{} : it->second;
    };
    // About 12 s of the sine: two whole 5 s windows arrive while recording.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return liveTurns().size() >= 2; }, 40s));
    std::this_thread::sleep_for(1500ms);
    const auto during = liveTurns();
    EXPECT_TRUE(during[0].isLive);
    // The model loads while the recording runs: the first window starts
    // where the transcriber joined, in recording time.
    EXPECT_GE(during[0].startSec, 0.0);
    EXPECT_NEAR(during[1].startSec - during[0].startSec, 5.0, 1e-6) << "windows of 5 s";
    ASSERT_FALSE(live->reported().empty()) << "live speaker detection reported no slot";
    EXPECT_EQ(live->reported().back(), 0) << "the one voice holds the first slot";
    stop();

    // The final transcript replaces the live one, speakers from the neural
    // diarizer, named from the learned speakers seen in two recordings or more.
    const auto file = state->recordingURLByDisplay().at(id);
    EXPECT_EQ(recogniser->finals, std::vector<fs::path>{file});
    EXPECT_TRUE(state->zerrantDiarizerReady);
    EXPECT_FALSE(state->zerrantDiarizerFailed);
    const auto turns = state->transcriptByRecording().at(id);
    ASSERT_EQ(turns.size(), 2u);
    for (const auto& turn : turns) {
        EXPECT_FALSE(turn.isLive);
        EXPECT_EQ(turn.speakerLabel, "Speaker 1");
    }
    EXPECT_EQ(turns[1].text, "Bo sends it to finance.");
    EXPECT_EQ(state->speakerNamesByRecording().at(id), (SpeakerMap<std::string>{{0, "Ana"}}));
    EXPECT_EQ(state->allRecordings().front().title, "Budget Planning");
    ASSERT_TRUE(state->notesByRecording().contains(id));
    EXPECT_EQ(state->notesByRecording().at(id).enhanced, "## Budget\n- Ships Friday");
    EXPECT_EQ(api.requestCount(), 2u);
    ChunkStore chunks(folder / "support" / "chunks.json");
    EXPECT_FALSE(chunks.chunkIDs(id).empty()) << "the transcript was indexed";
    EXPECT_TRUE(fs::is_empty(liveFolder())) << "a live window file was left behind";
    state->finishSavingLibrary();

    auto reader = makeState();
    reader->load();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !reader->isLoadingLibrary() && !reader->allRecordings().empty(); }));
    EXPECT_EQ(reader->allRecordings(), state->allRecordings());
    EXPECT_EQ(reader->transcriptByRecording().at(id), turns);
    EXPECT_EQ(reader->notesByRecording().at(id), state->notesByRecording().at(id));
    EXPECT_EQ(reader->speakerNamesByRecording().at(id), state->speakerNamesByRecording().at(id));
    EXPECT_EQ(reader->recordingURLByDisplay().at(id), file);
}
