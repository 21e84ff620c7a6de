#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGAssembler.h"
#include "VondrelCore/Retrieval/RAGIndexManifest.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "Platform/ML/Testing/TinyBert.h"

#include <set>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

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
        bert.bagOfWords = true;
        hub.addFolder(modelID, bert.write(folder / "model"));
        fs::remove_all(modelCopy());
    }

    void TearDown() override
    {
        fs::remove_all(modelCopy());
        AppStateTest::TearDown();
    }

    fs::path support() const { return folder / "support"; }
    // Where the program's own embedding service keeps its fetched model.
    fs::path modelCopy() const { return platform::HubClient::defaultDownloadBase() / "models" / modelID; }

    const std::string modelID = "sentence-transformers/all-MiniLM-L6-v2";
    platform::testsupport::LoopbackHub hub{
        {.security = platform::LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}}};

    const std::vector<std::pair<std::string, std::string>> meetings{
        {"Budget review", "the budget review"}, {"Hiring sync", "we will hire a design team"},
        {"Launch", "launch date next week"}};
    std::vector<Uuid> ids;
};

TEST_F(AppStateRetrieval, StartUpIndexesTranscribedMeetingsOnceAndDeletionLeavesTheIndex)
{
    {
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
        retrievalIndexing = true;
    }
    {
        auto state = makeState();
        state->startUp();
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    }
    EXPECT_GT(hub.requestsFor("/resolve/main/model.safetensors"), 0u);
    EXPECT_TRUE(fs::is_regular_file(modelCopy() / "model.safetensors"));
    EXPECT_EQ(recordingsIn(support() / "vectors.bin"), std::set<Uuid>(ids.begin(), ids.end()));
    ChunkStore chunks(support() / "chunks.json");
    EXPECT_EQ(chunks.recordingIDs().size(), 3u);
    const auto manifest = platform::parseJson(platform::readFile(support() / "rag-manifest.json")).get<RAGIndexManifest>();
    EXPECT_EQ(manifest.indexedRecordingIDs, std::set<Uuid>(ids.begin(), ids.end()));

    const std::string vectorsBefore = platform::readFile(support() / "vectors.bin");
    const std::string manifestBefore = platform::readFile(support() / "rag-manifest.json");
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
    EXPECT_EQ(context.sourceMap.at(ids[1]).tag, "[src-0]");
    EXPECT_NE(context.formattedPrompt.find("[src-0] Hiring sync"), std::string::npos);

    state->knowledge().removeRecordingFromRAGIndex(ids[1]);
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    EXPECT_EQ(recordingsIn(support() / "vectors.bin"), (std::set{ids[0], ids[2]}));
    ChunkStore after(support() / "chunks.json");
    EXPECT_FALSE(after.recordingIDs().contains(ids[1]));
}
