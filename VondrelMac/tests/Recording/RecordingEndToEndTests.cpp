#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Quarlek/Testing/TinyModelFolder.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Testing/KeywordEmbedder.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/tests/State/TinyModelWhisper.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"
#include "ZerrantAudio/Testing/SortformerTestSupport.h"

using namespace vondrel;
using namespace std::chrono_literals;
using vondrel::test::AppStateRecording;
using platform::testsupport::ScopedEnvironment;
namespace fs = std::filesystem;

namespace {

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
// windows, live suggestions and live speaker detection, then the finished
// file through the recogniser and the neural diarizer (tiny models from
// loopback hubs), learned names, a title and notes from a loopback Anthropic
// API, and the retrieval index.
TEST_F(AppStateRecording, AMeetingGoesFromTheMicrophoneToNotesAndBackFromTheLibraryFile)
{
    platform::testsupport::LoopbackHub hub;
    zerrant::testsupport::OfflineDiarizerTinyModels::serveRepository(hub);
    platform::testsupport::TemporaryFolder build;
    zerrant::testsupport::TinySortformer{}.write(build.path() / "Sortformer_v2.1.mlmodelc");
    hub.addFolder("ZerrantInference/diar-streaming-sortformer-coreml", build.path() / "Sortformer_v2.1.mlmodelc",
        "Sortformer_v2.1.mlmodelc");
    platform::testsupport::TemporaryFolder data;
    ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()};
    ScopedEnvironment modelRegistry{"MODEL_REGISTRY_URL", std::nullopt};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnvironment token{"HF_TOKEN", std::nullopt};

    // Live suggestions ask while recording (an empty answer); the title and
    // notes are scripted before the stop.
    test::AnthropicStandIn api;
    variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-test";
    retrievalIndexing = true;
    makeEmbeddingService = [this](const std::string&) {
        EmbeddingService::Options options;
        options.loader = [](const fs::path&) { return std::make_shared<testsupport::KeywordEmbedder>(std::vector<std::string>{"budget"}); };
        fs::create_directories(folder / "model");
        return std::make_shared<EmbeddingService>((folder / "model").string(), options);
    };
    // The tiny recogniser says "Hello world", then "Hello", every 1.5 s.
    auto recogniser = std::make_shared<test::TinyModelWhisper>(data.path() / "caches");
    whisper = recogniser;
    auto live = std::make_shared<WatchedStreamingDiarizer>();
    streamingDiarizer = live;
    zerrantDiarizer = std::make_shared<ZerrantDiarizer>();
    state = makeState();
    // Served under the model the default settings load when the recording starts.
    quarlek::testsupport::TinyModelFolder::serve(recogniser->hub,
        quarlek::testsupport::TinyModelFolder::write(
            build.path() / "whisper", quarlek::testsupport::TinyModelFolder::scriptedDecoder()),
        whisperModelName(state->settings().transcriptionTier(), state->settings().transcriptionLanguage()));
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    state->library().setLearnedSpeakers({LearnedSpeaker{"Ana", 3, clock->wallNow()}, LearnedSpeaker{"Bo", 1, clock->wallNow()}});

    start();
    const auto id = *state->recording().liveRecordingID();
    const auto liveTurns = [&] {
        auto it = state->library().transcriptByRecording().find(id);
        return it == state->library().transcriptByRecording().end() ? std::vector<TranscriptTurn>{} : it->second;
    };
    // About 12 s of the sine: two whole 5 s windows arrive while recording,
    // each opening with the recogniser's first line.
    const auto spansTwoWindows = [&] {
        const auto turns = liveTurns();
        return !turns.empty() && turns.back().startSec - turns.front().startSec >= 5.0;
    };
    ASSERT_TRUE(testsupport::turnEventLoopUntil(spansTwoWindows, 40s));
    std::this_thread::sleep_for(1500ms);
    const auto during = liveTurns();
    // The model loads while the recording runs: the first window starts
    // where the transcriber joined, in recording time.
    EXPECT_GE(during[0].startSec, 0.0);
    const auto secondWindow = std::find_if(during.begin(), during.end(),
        [&](const TranscriptTurn& turn) { return turn.startSec >= during[0].startSec + 5.0 - 1e-6; });
    ASSERT_NE(secondWindow, during.end());
    EXPECT_NEAR(secondWindow->startSec - during[0].startSec, 5.0, 1e-6) << "windows of 5 s";
    for (const auto* turn : {&during[0], &*secondWindow}) {
        EXPECT_TRUE(turn->isLive);
        EXPECT_EQ(turn->text, "Hello world");
    }
    ASSERT_FALSE(live->reported().empty()) << "live speaker detection reported no slot";
    EXPECT_EQ(live->reported().back(), 0) << "the one voice holds the first slot";
    // Every window brings several turns, enough to ask for suggestions.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->recording().isGeneratingSuggestions(); }));
    const size_t suggestionRequests = api.requestCount();
    EXPECT_GE(suggestionRequests, 1u);
    api.script({{200, test::AnthropicStandIn::textReply("Budget Planning")},
        {200, test::AnthropicStandIn::textReply("## Budget\n- Ships Friday")}});
    stop();

    // The final transcript replaces the live one, speakers from the neural
    // diarizer, whose voices the recording keeps; the learned speakers were
    // never heard, so they name nobody.
    const auto file = state->library().recordingURLByDisplay().at(id);
    std::vector<fs::path> finals;
    for (const auto& request : recogniser->requestsSoFar())
        if (request.file.parent_path() == recordingsFolder())
            finals.push_back(request.file);
    EXPECT_EQ(finals, std::vector<fs::path>{file});
    EXPECT_TRUE(state->processing().zerrantDiarizerReady());
    EXPECT_FALSE(state->processing().zerrantDiarizerFailed());
    const auto turns = state->library().transcriptByRecording().at(id);
    ASSERT_GE(turns.size(), 2u);
    for (const auto& turn : turns) {
        EXPECT_FALSE(turn.isLive);
        EXPECT_EQ(turn.speakerLabel, "Speaker 1");
        EXPECT_TRUE(turn.text == "Hello world" || turn.text == "Hello") << turn.text;
    }
    EXPECT_EQ(turns[0].text, "Hello world");
    EXPECT_DOUBLE_EQ(turns[0].startSec, 0.0);
    EXPECT_FALSE(state->library().speakerNamesByRecording().contains(id));
    ASSERT_TRUE(state->library().speakerVoicesByRecording().contains(id));
    const auto& voices = state->library().speakerVoicesByRecording().at(id);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FALSE(voices.at(0).empty()) << "the one voice's";
    EXPECT_EQ(state->library().allRecordings().front().title, "Budget Planning");
    ASSERT_TRUE(state->library().notesByRecording().contains(id));
    EXPECT_EQ(state->library().notesByRecording().at(id).enhanced, "## Budget\n- Ships Friday");
    EXPECT_EQ(api.requestCount(), suggestionRequests + 2);
    ChunkStore chunks(folder / "support" / "chunks.json");
    EXPECT_FALSE(chunks.chunkIDs(id).empty()) << "the transcript was indexed";
    EXPECT_TRUE(fs::is_empty(liveFolder())) << "a live window file was left behind";
    state->library().finishSavingLibrary();

    auto reader = makeState();
    reader->library().load();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !reader->library().isLoadingLibrary() && !reader->library().allRecordings().empty(); }));
    EXPECT_EQ(reader->library().allRecordings(), state->library().allRecordings());
    EXPECT_EQ(reader->library().transcriptByRecording().at(id), turns);
    EXPECT_EQ(reader->library().notesByRecording().at(id), state->library().notesByRecording().at(id));
    EXPECT_EQ(reader->library().speakerVoicesByRecording(), state->library().speakerVoicesByRecording());
    EXPECT_EQ(reader->library().recordingURLByDisplay().at(id), file);
}
