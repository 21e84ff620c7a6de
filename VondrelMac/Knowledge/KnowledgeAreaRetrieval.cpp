#include "VondrelMac/Knowledge/KnowledgeArea.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Knowledge/RAGIndexing.h"
#include "VondrelMac/Library/LibraryArea.h"

namespace vondrel {

namespace {

constexpr const char* kEmbeddingModel = "sentence-transformers/all-MiniLM-L6-v2";

} // namespace

// ---- Retrieval stores (one each for the process, made on first use) ------------------------

const std::shared_ptr<EmbeddingService>& KnowledgeArea::embeddingService()
{
    if (!retrieval_.embeddingService)
        retrieval_.embeddingService = services_.environment.makeEmbeddingService(kEmbeddingModel);
    return retrieval_.embeddingService;
}

template <typename Store>
std::shared_ptr<Store> KnowledgeArea::retrievalStore(std::shared_ptr<Store>& cache, const char* fileName)
{
    if (cache)
        return cache;
    // The store reads its file at its first operation, under its own lock
    // and off the GUI thread when that operation is.
    cache = std::make_shared<Store>(*services_.environment.retrievalFolder / fileName);
    return cache;
}

std::shared_ptr<VectorStore> KnowledgeArea::vectorStore()
{
    return retrievalStore(retrieval_.vectorStore, "vectors.bin");
}

std::shared_ptr<ChunkStore> KnowledgeArea::chunkStore()
{
    return retrievalStore(retrieval_.chunkStore, "chunks.json");
}

// ---- Retrieval index: indexing, removal and the back-fill ------------------------------------

RAGIndexing::Index KnowledgeArea::ragIndex()
{
    if (!retrieval_.indexGate)
        retrieval_.indexGate = std::make_shared<IndexWriteGate>();
    return {embeddingService(), vectorStore(), chunkStore(), *services_.environment.retrievalFolder, retrieval_.indexGate};
}

void KnowledgeArea::indexRecordingForRAG(IndexJob job)
{
    // Its place among the recording's runs is taken now, with the library as
    // it stands now, not when the task gets going.
    auto index = ragIndex();
    const auto ticket = index.gate->ask(job.id);
    services_.background.start("Indexing " + job.id.toString(), [index = std::move(index), job = std::move(job), ticket] {
        RAGIndexing::indexRecording(index, job, ticket);
    });
}

void KnowledgeArea::reindexRecordingForRAG(const platform::Uuid& recordingID)
{
    const RecordingDisplay* entry = library_.recording(recordingID);
    const auto& transcripts = library_.transcriptByRecording();
    const auto turns = transcripts.find(recordingID);
    // One still being recorded or transcribed is indexed once its transcript is stored.
    if (!entry || turns == transcripts.end() || (entry->awaitsTranscription && !entry->transcriptionFailure))
        return;
    const auto& names = library_.speakerNamesByRecording();
    const auto named = names.find(recordingID);
    indexRecordingForRAG(RAGIndexing::jobFor(*entry, turns->second, named == names.end() ? nullptr : &named->second));
}

void KnowledgeArea::removeRecordingFromRAGIndex(const platform::Uuid& recordingID)
{
    // At once, not when the removal task gets going: a run under way stops now.
    auto index = ragIndex();
    index.gate->withdraw(recordingID);
    services_.background.start("Removing " + recordingID.toString() + " from the index",
        [index = std::move(index), recordingID] { RAGIndexing::removeRecording(index, recordingID); });
}

void KnowledgeArea::backfillRAGIndex()
{
    if (retrieval_.isBackfilling) {
        retrieval_.backfillQueued = true;
        return;
    }
    retrieval_.isBackfilling = true;
    // The library as it stands now; the run works on its own copy, and gives
    // way to any recording's run asked for after this.
    auto index = ragIndex();
    const auto asOf = index.gate->now();
    services_.background.start("Back-filling the retrieval index",
        [this, index = std::move(index), asOf,
            library = RAGIndexing::LibraryCopy{library_.transcriptByRecording(), library_.allRecordings(),
                library_.speakerNamesByRecording()},
            now = std::chrono::system_clock::now()] {
            RAGIndexing::backfill(index, library, now, asOf);
            callOnMainThread(this, [this] {
                retrieval_.isBackfilling = false;
                if (std::exchange(retrieval_.backfillQueued, false))
                    backfillRAGIndex();
            });
        });
}

} // namespace vondrel
