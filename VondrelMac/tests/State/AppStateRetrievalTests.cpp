/*
 * Runs the retrieval index end to end: a model is fetched from a local Hub, meeting transcripts
 * are embedded, and queries are answered from the vectors and chunks. One test covers the
 * back-fill at start-up, a second start that changes nothing, and removal from the index; the
 * other covers indexing right after a recording is processed. Both check the files in the support
 * folder as well as the live stores. Indexing runs in the background, so each check comes after
 * `waitForBackgroundWork`.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGAssembler.h"
#include "VondrelCore/Retrieval/RAGIndexManifest.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "Platform/ML/Testing/TinyBert.h"

#include <cmath>
#include <map>
#include <set>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

// Loads the file into a store of its own, so it reports what was saved and not what a running
// state holds in memory. The set folds the several vectors a recording may have into one id.
std::set<Uuid> recordingsIn(const fs::path& vectorsFile)
{
    std::set<Uuid> ids;
    VectorStore store;
    store.load(vectorsFile);
    for (const auto& entry : store.entries())
        ids.insert(entry.recordingID);
    return ids;
}

} // namespace

class AppStateRetrieval : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        retrievalIndexing = true;
        // The bag-of-words BERT, a text's vector counting its words, served
        // as the program's model by the Hub it asks.
        platform::testsupport::TinyBert bert;
        // With word counts as vectors, closeness depends on shared words, so a test can choose a
        // query that matches one meeting and none of the others.
        bert.bagOfWords = true;
        hub.addFolder(modelID, bert.write(folder / "model"));
        // The copy lies under the default download folder, not the test's own. One left from an
        // earlier run would be used without asking the Hub, and the check that the model was
        // fetched would fail.
        fs::remove_all(modelCopy());
    }

    void TearDown() override
    {
        // Keeps the tiny test model from being picked up later as the real one, since both would
        // have the same path.
        fs::remove_all(modelCopy());
        AppStateTest::TearDown();
    }

    fs::path support() const { return folder / "support"; }
    // Where the program's own embedding service keeps its fetched model.
    fs::path modelCopy() const { return platform::HubClient::defaultDownloadBase() / "models" / modelID; }

    // Names the model both on the Hub and in the download folder, so the served folder and
    // modelCopy() must use the same value.
    const std::string modelID = "sentence-transformers/all-MiniLM-L6-v2";
    // Answers over TLS under the public Hub's host name, so the program's ordinary model download
    // can be served locally.
    platform::testsupport::LoopbackHub hub{
        {.security = platform::LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}}};

    const std::vector<std::pair<std::string, std::string>> meetings{
        {"Budget review", "the budget review"}, {"Hiring sync", "we will hire a design team"},
        {"Launch", "launch date next week"}};
    // Filled in the order of meetings, so ids[1] is "Hiring sync".
    std::vector<Uuid> ids;
};

TEST_F(AppStateRetrieval, StartUpIndexesTranscribedMeetingsOnceAndDeletionLeavesTheIndex)
{
    {
        // With indexing off, the meetings are saved without entering the index, which leaves them
        // for the next start to back-fill.
        retrievalIndexing = false;
        auto state = makeState();
        state->startUp();
        std::vector<RecordingDisplay> recordings;
        AppState::ByRecording<std::vector<TranscriptTurn>> transcripts;
        for (const auto& [title, text] : meetings) {
            const Uuid id = Uuid::random();
            ids.push_back(id);
            recordings.push_back({id, title, RecordingSource::iosMic, "9:05 AM", "1m 0s", std::nullopt, {"A"},
                platform::dateFromSecondsSinceReferenceDate(100)});
            transcripts[id] = {{Uuid::random(), "Speaker 1", 0, "00:00", 0, text, false},
                {Uuid::random(), "Speaker 2", 1, "00:04", 4, "notes", false}};
        }
        state->library().setAllRecordings(recordings);
        state->library().setTranscriptByRecording(transcripts);
        state->library().save();
        state->library().finishSavingLibrary();
        // Turned on again before the next state is made, so that its start finds three transcribed
        // meetings still to be indexed.
        retrievalIndexing = true;
    }
    {
        auto state = makeState();
        state->startUp();
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    }
    // Requests to the Hub together with the file on disk show that the model was really downloaded
    // and not found in place.
    EXPECT_GT(hub.requestsFor("/resolve/main/model.safetensors"), 0u);
    EXPECT_TRUE(fs::is_regular_file(modelCopy() / "model.safetensors"));
    EXPECT_EQ(recordingsIn(support() / "vectors.bin"), std::set<Uuid>(ids.begin(), ids.end()));
    ChunkStore chunks(support() / "chunks.json");
    EXPECT_EQ(chunks.recordingIDs().size(), 3u);
    const auto manifest = platform::parseJson(platform::readFile(support() / "rag-manifest.json")).get<RAGIndexManifest>();
    EXPECT_EQ(manifest.indexedRecordingIDs, std::set<Uuid>(ids.begin(), ids.end()));

    // Whole files are compared byte for byte, so a second start that added or rewrote entries with
    // different content would be noticed.
    const std::string vectorsBefore = platform::readFile(support() / "vectors.bin");
    const std::string manifestBefore = platform::readFile(support() / "rag-manifest.json");
    // Taken after the first download; the count must stay the same through the second start and
    // the explicit model load.
    const size_t requestsBefore = hub.requestCount();
    auto state = makeState();
    state->startUp();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    EXPECT_EQ(platform::readFile(support() / "vectors.bin"), vectorsBefore) << "a second start indexes nothing";
    EXPECT_EQ(platform::readFile(support() / "rag-manifest.json"), manifestBefore);

    state->knowledge().embeddingService()->loadModel();
    EXPECT_EQ(hub.requestCount(), requestsBefore) << "the fetched copy serves without the Hub";
    const auto context = RAGAssembler::retrieve(
        "hire a team ?", *state->knowledge().embeddingService(), *state->knowledge().vectorStore(), *state->knowledge().chunkStore(), 10, 3);
    // The query shares "hire", "a" and "team" with the hiring transcript and no word with the
    // other two, so that meeting comes first and gets the tag [src-0].
    EXPECT_EQ(context.sourceMap.at(ids[1]).tag, "[src-0]");
    EXPECT_NE(context.formattedPrompt.find("[src-0] Hiring sync"), std::string::npos);

    // Removal runs in the background and has to reach both files: the vectors and the chunks are
    // each read afresh below.
    state->knowledge().removeRecordingFromRAGIndex(ids[1]);
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    EXPECT_EQ(recordingsIn(support() / "vectors.bin"), (std::set{ids[0], ids[2]}));
    ChunkStore after(support() / "chunks.json");
    EXPECT_FALSE(after.recordingIDs().contains(ids[1]));
}

// The transcript a meeting keeps after its final pass, the pass's own or the
// live one kept over a pass that heard no words or failed, is found by
// retrieval across meetings as soon as the processing ends, not only after
// the next start's back-fill.
TEST_F(AppStateRetrieval, TheTranscriptAMeetingKeepsIsFoundAcrossMeetingsAtOnce)
{
    struct Case {
        std::string name;
        std::vector<TranscribedSegment> finalPass;
        std::optional<std::string> failure;
        std::string query;
    };
    // Each query takes its words from the transcript that should be kept: the pass's own in the
    // first case, the live one in the other two. No query shares a word with a transcript kept by
    // an earlier case, which matters because those meetings stay in the index.
    const std::vector<Case> cases{
        {"the final pass heard words", {{0.0, 2.0, "the budget review numbers", 0.9}}, std::nullopt, "budget review numbers ?"},
        {"the final pass heard no words", {}, std::nullopt, "hire a design team ?"},
        {"the final pass failed", {}, "The model file is damaged.", "launch date next week ?"},
    };
    // In the first case the live words have nothing in common with the query, so a match there can
    // come only from the final pass.
    const std::map<std::string, std::string> heardLive{
        {"the final pass heard words", "something else entirely"},
        {"the final pass heard no words", "we will hire a design team"},
        {"the final pass failed", "the launch date is next week"},
    };
    // The test keeps its own pointer to the engine, so it can change what the final pass returns
    // for each case while one state serves them all.
    auto engine = std::make_shared<TranscribingWhisper>();
    whisper = engine;
    auto state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    // Two seconds of a 440 Hz tone: 32000 samples at 16000 a second, the same length as the
    // segment in the first case.
    std::vector<float> samples(32000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 16000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Uuid id = Uuid::random();
        const fs::path file = folder / "Recordings" / (c.name + ".wav");
        fs::create_directories(file.parent_path());
        platform::writeAudioFile(file, platform::AudioBuffer::mono(16000, samples), {"pcm_f32le"});
        // The lists and maps are copied, extended and set as a whole, so meetings from earlier
        // cases stay in the library.
        auto recordings = state->library().allRecordings();
        recordings.insert(recordings.begin(), RecordingDisplay{id, c.name, RecordingSource::iosMic, "9:05 AM", "Recording…", "Live",
                                                  {"M"}, platform::dateFromSecondsSinceReferenceDate(100)});
        // Together with the file and the live transcript set below, this makes a recording that
        // has been heard live but still awaits its final pass.
        recordings.front().awaitsTranscription = true;
        state->library().setAllRecordings(std::move(recordings));
        auto urls = state->library().recordingURLByDisplay();
        urls[id] = file;
        state->library().setRecordingURLByDisplay(std::move(urls));
        auto transcripts = state->library().transcriptByRecording();
        transcripts[id] = {{Uuid::random(), "Speaker 1", 0, "00:00", 0, heardLive.at(c.name), true}};
        state->library().setTranscriptByRecording(std::move(transcripts));
        // Both are set for every case, because the shared engine would otherwise keep the previous
        // case's words or failure.
        engine->segments = c.finalPass;
        engine->transcriptionFailure = c.failure;

        state->processing().processRecording(id, file, RecordingMode::saveRecording);
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(30)));
        // The query has to be embedded by the same model as the transcripts, so the model is
        // loaded before retrieving.
        state->knowledge().embeddingService()->loadModel();
        const auto context = RAGAssembler::retrieve(c.query, *state->knowledge().embeddingService(),
            *state->knowledge().vectorStore(), *state->knowledge().chunkStore(), 10, 3);
        EXPECT_TRUE(context.sourceMap.contains(id)) << context.formattedPrompt;
        // Guarded because the check before it does not stop the test, and looking up a missing id
        // would hide that plainer failure.
        if (context.sourceMap.contains(id))
            EXPECT_EQ(context.sourceMap.at(id).tag, "[src-0]") << context.formattedPrompt;
        // Retrieval above used the stores in memory; this reads the file, which the next start
        // depends on.
        EXPECT_TRUE(recordingsIn(support() / "vectors.bin").contains(id)) << "and saved in the index";
    }
}
