#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "VondrelCore/Testing/KeywordEmbedder.h"
#include "VondrelMac/Knowledge/RAGIndexing.h"

#include <atomic>
#include <set>
#include <thread>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

std::vector<TranscriptTurn> turnsSaying(size_t count)
{
    std::vector<TranscriptTurn> turns;
    for (size_t i = 0; i < count; ++i)
        turns.push_back({Uuid::random(), "Speaker 1", 0, TranscriptTurn::timestampFor(double(i)), double(i),
            "budget point " + std::to_string(i), false});
    return turns;
}

// Counts keywords like KeywordEmbedder; while `held`, each text waits until
// released or (unless told to ignore it) until its task is cancelled.
class HeldEmbedder final : public TextEmbedder {
public:
    std::vector<float> encode(std::string_view text, int maxTokens) const override
    {
        ++entered;
        const auto token = platform::currentCancellationToken();
        while (held && !release.isCancelled() && !(token.isCancelled() && !ignoreCancellation))
            release.waitFor(std::chrono::milliseconds(2));
        return testsupport::KeywordEmbedder({"budget"}).encode(text, maxTokens);
    }
    bool held = false;
    bool ignoreCancellation = false;
    platform::CancellationToken release;
    mutable std::atomic<int> entered{0};
};

} // namespace

class AppStateIndexing : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        retrievalIndexing = true;
        makeEmbeddingService = [this](const std::string&) {
            EmbeddingService::Options options;
            options.loader = [this](const fs::path&) { return embedder; };
            fs::create_directories(folder / "model");
            return std::make_shared<EmbeddingService>((folder / "model").string(), options);
        };
    }

    fs::path support() const { return folder / "support"; }

    std::set<Uuid> recordingsInFiles()
    {
        std::set<Uuid> ids;
        if (fs::exists(support() / "vectors.bin"))
            for (const auto& entry : VectorStore(support() / "vectors.bin").entries())
                ids.insert(entry.recordingID);
        if (fs::exists(support() / "chunks.json"))
            for (const auto& id : ChunkStore(support() / "chunks.json").recordingIDs())
                ids.insert(id);
        return ids;
    }

    std::shared_ptr<HeldEmbedder> embedder = std::make_shared<HeldEmbedder>();
};

TEST_F(AppStateIndexing, WindowsOfThreeTurnsAdvanceByTwoAndVectorsAreSavedFirst)
{
    const Uuid id = Uuid::random();
    auto state = makeState();
    const auto date = platform::dateFromSecondsSinceReferenceDate(1000);
    state->knowledge().indexRecordingForRAG({id, "Recording 9:00 AM", date, turnsSaying(7)});
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));

    ChunkStore chunks(support() / "chunks.json");
    std::vector<TranscriptChunk> stored = chunks.chunks(chunks.chunkIDs(id));
    std::sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.startTime < b.startTime; });
    std::vector<TranscriptChunk::TurnRange> windows;
    for (const auto& chunk : stored) {
        windows.push_back(chunk.turnIndices);
        EXPECT_EQ(chunk.recordingTitle, "Recording 9:00 AM");
        EXPECT_EQ(chunk.recordingDate, date);
    }
    EXPECT_EQ(windows, (std::vector<TranscriptChunk::TurnRange>{{0, 2}, {2, 4}, {4, 6}}));
    const auto vectors = VectorStore(support() / "vectors.bin").entries();
    ASSERT_EQ(vectors.size(), 3u);
    for (const auto& entry : vectors)
        EXPECT_TRUE(chunks.chunk(entry.chunkID)) << "every vector's chunk is stored";

    // A chunk file that cannot be written leaves the vectors written; a
    // vector file that cannot be written stops before the chunks.
    struct Case {
        const char* blocked;
        bool vectorsWritten;
    };
    for (const auto& c : {Case{"chunks.json", true}, Case{"vectors.bin", false}}) {
        SCOPED_TRACE(c.blocked);
        fs::remove_all(support());
        fs::create_directories(support() / c.blocked / "in-the-way");
        auto fresh = makeState();
        fresh->knowledge().indexRecordingForRAG({id, "Recording", date, turnsSaying(3)});
        ASSERT_TRUE(fresh->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(fs::is_regular_file(support() / "vectors.bin"), c.vectorsWritten);
        EXPECT_FALSE(fs::is_regular_file(support() / "chunks.json"));
    }
}

TEST_F(AppStateIndexing, ADeleteDuringIndexingLeavesNothingStoredForTheRecording)
{
    struct Case {
        const char* name;
        bool ignoreCancellation;
    };
    for (const auto& c : {Case{"the embedding stops on cancellation", false}, Case{"the embedding runs on", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(support());
        embedder = std::make_shared<HeldEmbedder>();
        auto state = makeState();
        const Uuid kept = Uuid::random();
        const Uuid deleted = Uuid::random();
        state->knowledge().indexRecordingForRAG({kept, "Kept", {}, turnsSaying(3)});
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));

        embedder->held = true;
        embedder->ignoreCancellation = c.ignoreCancellation;
        state->knowledge().indexRecordingForRAG({deleted, "Deleted", {}, turnsSaying(5)});
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return embedder->entered > 1; }));
        state->knowledge().removeRecordingFromRAGIndex(deleted);
        embedder->release.cancel();
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));

        EXPECT_EQ(recordingsInFiles(), std::set{kept});
        EXPECT_TRUE(state->knowledge().chunkStore()->chunkIDs(deleted).empty());
        for (const auto& entry : state->knowledge().vectorStore()->entries())
            EXPECT_EQ(entry.recordingID, kept);
        if (!c.ignoreCancellation) {
            EXPECT_EQ(embedder->entered, 2) << "the run stopped at its next text";
        }
    }
}

TEST_F(AppStateIndexing, ADeleteDuringAnIndexSaveReturnsAtOnceAndTheRemovalFollowsTheSave)
{
    auto state = makeState();
    const Uuid kept = Uuid::random();
    const Uuid deleted = Uuid::random();
    for (const Uuid& id : {kept, deleted})
        state->knowledge().indexRecordingForRAG({id, "Meeting", {}, turnsSaying(3)});
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    ASSERT_EQ(recordingsInFiles(), (std::set{kept, deleted}));

    // Another recording's save holds the index, as a run's save of a large
    // index does, until released.
    const auto index = state->knowledge().ragIndex();
    platform::CancellationToken saving;
    platform::CancellationToken release;
    std::atomic<bool> saved = false;
    std::thread save([&] {
        index.gate->write(kept, [&] {
            saving.cancel();
            // Bounded, so that a delete that waits fails instead of hanging.
            release.waitFor(std::chrono::seconds(30));
            index.vectorStore->save(support() / "vectors.bin");
            index.chunkStore->save(support() / "chunks.json");
            saved = true;
        });
    });
    ASSERT_TRUE(saving.waitFor(std::chrono::seconds(10)));

    state->library().deleteRecording(deleted);
    EXPECT_FALSE(saved) << "the delete returned while the save was still held";
    EXPECT_EQ(recordingsInFiles(), (std::set{kept, deleted})) << "the removal waits for the save under way";

    release.cancel();
    save.join();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_EQ(recordingsInFiles(), std::set{kept});
    EXPECT_FALSE(index.gate->isWithdrawn(deleted)) << "forgotten once removed";
}
