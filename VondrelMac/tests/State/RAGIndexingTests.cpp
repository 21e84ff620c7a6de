#include "VondrelMac/Knowledge/RAGIndexing.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGIndexManifest.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "VondrelCore/Testing/KeywordEmbedder.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace vondrel;
using platform::Uuid;

namespace {

namespace fs = std::filesystem;

const Uuid kBudget = *Uuid::fromString("00000000-0000-4000-8000-000000000001");
const Uuid kHiring = *Uuid::fromString("00000000-0000-4000-8000-000000000002");
const Uuid kSilent = *Uuid::fromString("00000000-0000-4000-8000-000000000003");
const Uuid kGone = *Uuid::fromString("00000000-0000-4000-8000-000000000004");
const platform::Date kNow = platform::dateFromSecondsSinceReferenceDate(800000000);

std::vector<TranscriptTurn> turnsSaying(std::vector<std::string> texts)
{
    std::vector<TranscriptTurn> turns;
    for (size_t i = 0; i < texts.size(); ++i)
        turns.push_back({Uuid::random(), "Speaker 1", 0, TranscriptTurn::timestampFor(double(i)), double(i), texts[i],
            false});
    return turns;
}

RecordingDisplay entryFor(const Uuid& id, std::string title)
{
    return {id, std::move(title), {}, "9:00 AM", "1m", std::nullopt, {}, platform::dateFromSecondsSinceReferenceDate(1)};
}

// The recordings each store file holds, and whether every vector's chunk is
// in the chunk file.
struct IndexFiles {
    std::set<Uuid> vectorRecordings;
    std::set<Uuid> chunkRecordings;
    bool vectorsMatchChunks = true;
};

IndexFiles readIndexFiles(const fs::path& folder)
{
    IndexFiles files;
    VectorStore vectors(folder / "vectors.bin");
    ChunkStore chunks(folder / "chunks.json");
    for (const auto& entry : vectors.entries()) {
        files.vectorRecordings.insert(entry.recordingID);
        files.vectorsMatchChunks = files.vectorsMatchChunks && chunks.chunk(entry.chunkID).has_value();
    }
    for (const auto& id : chunks.recordingIDs())
        files.chunkRecordings.insert(id);
    return files;
}

class RAGBackfill : public ::testing::Test {
protected:
    RAGIndexing::Index makeIndex(bool modelLoads)
    {
        fs::create_directories(folder / "model");
        EmbeddingService::Options options;
        options.loader = [modelLoads](const fs::path&) -> std::shared_ptr<const TextEmbedder> {
            if (!modelLoads)
                throw std::runtime_error("no model here");
            return std::make_shared<testsupport::KeywordEmbedder>(std::vector<std::string>{"budget", "hiring"});
        };
        return {std::make_shared<EmbeddingService>((folder / "model").string(), options),
            std::make_shared<VectorStore>(folder / "vectors.bin"), std::make_shared<ChunkStore>(folder / "chunks.json"),
            folder.path()};
    }

    void run(bool modelLoads = true)
    {
        auto index = makeIndex(modelLoads);
        RAGIndexing::backfill(index, {transcripts, recordings, {}}, kNow, index.gate->now());
    }

    fs::path manifestFile() const { return folder / "rag-manifest.json"; }

    platform::TemporaryFolder folder;
    std::map<Uuid, std::vector<TranscriptTurn>> transcripts{
        {kBudget, turnsSaying({"the budget", "more budget", "and so on", "budget again"})},
        {kHiring, turnsSaying({"hiring", "we hire"})},
        {kSilent, {}},
    };
    std::vector<RecordingDisplay> recordings{
        entryFor(kBudget, "Budget"), entryFor(kHiring, "Hiring"), entryFor(kSilent, "Silent")};
};

} // namespace

TEST_F(RAGBackfill, ManifestStatesDecideWhatIsIndexedAndEntered)
{
    const std::string allListed = R"({"embeddingModelID":"all-MiniLM-L6-v2","embeddingModelVersion":"1.0",)"
                                  R"("indexedRecordingIDs":["00000000-0000-4000-8000-000000000001",)"
                                  R"("00000000-0000-4000-8000-000000000002","00000000-0000-4000-8000-000000000003"],)"
                                  R"("lastFullRebuild":5})";
    std::string stale = allListed;
    stale.replace(stale.find("all-MiniLM-L6-v2"), 16, "older-model");

    struct Case {
        const char* name;
        std::optional<std::string> manifest;
        // A back-fill over the same library ran before.
        bool backfilledBefore = false;
        bool withoutHiringEntry = false;
        // Listed afterwards; nullopt: the manifest file keeps its bytes.
        std::optional<std::set<Uuid>> listed;
        // Recordings in both store files besides the old one, which only a
        // rebuild drops.
        std::set<Uuid> inFiles;
        bool setAside = false;
        bool rebuilds = false;
    };
    const Case cases[] = {
        {"no manifest", std::nullopt, false, false, std::set{kBudget, kHiring, kSilent}, {kBudget, kHiring}},
        {"all listed as indexed from what they hold now", std::nullopt, true, false, std::nullopt, {kBudget, kHiring}},
        // Written before the manifest kept what each was indexed from.
        {"all listed without what they were indexed from", allListed, false, false, std::set{kBudget, kHiring, kSilent},
            {kBudget, kHiring}},
        {"stale model", stale, false, false, std::set{kBudget, kHiring, kSilent}, {kBudget, kHiring}, false, true},
        {"invalid JSON", "{\"embeddingModelID\":", false, false, std::set{kBudget, kHiring, kSilent}, {kBudget, kHiring},
            true},
        {"no indexedRecordingIDs", R"({"embeddingModelID":"all-MiniLM-L6-v2","embeddingModelVersion":"1.0"})", false,
            false, std::set{kBudget, kHiring, kSilent}, {kBudget, kHiring}, true},
        {"transcript without library entry", std::nullopt, false, true, std::set{kBudget, kSilent}, {kBudget}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.path());
        // An index from before: one recording no transcript mentions.
        {
            auto index = makeIndex(true);
            RAGIndexing::indexRecording(index, {kGone, "Gone", kNow, turnsSaying({"budget"})});
        }
        fs::remove(manifestFile());
        if (c.manifest)
            platform::writeFileAtomically(manifestFile(), *c.manifest);
        auto savedRecordings = recordings;
        if (c.withoutHiringEntry)
            std::erase_if(recordings, [](const RecordingDisplay& r) { return r.id == kHiring; });
        std::string chunksBefore;
        if (c.backfilledBefore) {
            run();
            c.manifest = platform::readFile(manifestFile());
            chunksBefore = platform::readFile(folder / "chunks.json");
        }
        run();
        recordings = savedRecordings;

        if (c.backfilledBefore)
            EXPECT_EQ(platform::readFile(folder / "chunks.json"), chunksBefore) << "nothing indexed again";
        if (c.listed) {
            const auto manifest = platform::parseJson(platform::readFile(manifestFile())).get<RAGIndexManifest>();
            EXPECT_EQ(manifest.indexedRecordingIDs, *c.listed);
            EXPECT_EQ(manifest.embeddingModelID, "all-MiniLM-L6-v2");
            EXPECT_EQ(manifest.embeddingModelVersion, "1.0");
            EXPECT_EQ(manifest.lastFullRebuild, kNow);
        } else {
            EXPECT_EQ(platform::readFile(manifestFile()), *c.manifest);
        }
        auto expected = c.inFiles;
        if (!c.rebuilds)
            expected.insert(kGone);
        const auto files = readIndexFiles(folder.path());
        EXPECT_EQ(files.vectorRecordings, expected);
        EXPECT_EQ(files.chunkRecordings, expected);
        EXPECT_TRUE(files.vectorsMatchChunks);
        bool asideFound = false;
        for (const auto& item : fs::directory_iterator(folder.path()))
            asideFound = asideFound || item.path().filename().string().starts_with("rag-manifest.json.unreadable-");
        EXPECT_EQ(asideFound, c.setAside);
    }
}

TEST_F(RAGBackfill, AModelThatDoesNotLoadEntersNothingAndTheNextStartRetries)
{
    run(false);
    EXPECT_FALSE(fs::exists(manifestFile()));
    EXPECT_FALSE(fs::exists(folder / "vectors.bin"));
    EXPECT_FALSE(fs::exists(folder / "chunks.json"));

    run(true);
    const auto manifest = platform::parseJson(platform::readFile(manifestFile())).get<RAGIndexManifest>();
    EXPECT_EQ(manifest.indexedRecordingIDs, (std::set{kBudget, kHiring, kSilent}));
    EXPECT_EQ(readIndexFiles(folder.path()).chunkRecordings, (std::set{kBudget, kHiring}));
}

TEST_F(RAGBackfill, IndexingReplacesARecordingAndRefusesNonFiniteVectors)
{
    auto index = makeIndex(true);
    EXPECT_EQ(RAGIndexing::indexRecording(index, {kBudget, "Budget", kNow, transcripts[kBudget]}),
        RAGIndexing::Outcome::indexed);
    EXPECT_EQ(RAGIndexing::indexRecording(index, {kBudget, "Budget", kNow, turnsSaying({"budget"})}),
        RAGIndexing::Outcome::indexed);
    EXPECT_EQ(index.chunkStore->chunkIDs(kBudget).size(), 1u) << "the second run's chunks alone";
    EXPECT_EQ(index.vectorStore->count(), 1u);

    class Poisoned final : public TextEmbedder {
        std::vector<float> encode(std::string_view, int) const override { return {1, std::nanf("")}; }
    };
    EmbeddingService::Options options;
    options.loader = [](const fs::path&) { return std::make_shared<Poisoned>(); };
    index.embeddingService = std::make_shared<EmbeddingService>((folder / "model").string(), options);
    EXPECT_EQ(RAGIndexing::indexRecording(index, {kHiring, "Hiring", kNow, transcripts[kHiring]}),
        RAGIndexing::Outcome::failed);
    EXPECT_EQ(index.vectorStore->count(), 1u) << "the bad vector never reached the store";
    // The store can still be saved.
    EXPECT_EQ(RAGIndexing::indexRecording(index, {kSilent, "Silent", kNow, {}}), RAGIndexing::Outcome::indexed);

    RAGIndexing::removeRecording(index, kBudget);
    EXPECT_TRUE(readIndexFiles(folder.path()).vectorRecordings.empty());
    EXPECT_FALSE(readIndexFiles(folder.path()).chunkRecordings.contains(kBudget));
}
