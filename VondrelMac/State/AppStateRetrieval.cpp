#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/State/RAGIndexing.h"

namespace vondrel {

// ---- Retrieval index: indexing, removal and the back-fill ------------------------------------

RAGIndexing::Index AppState::ragIndex()
{
    if (!retrieval_.indexGate)
        retrieval_.indexGate = std::make_shared<IndexWriteGate>();
    return {embeddingService(), vectorStore(), chunkStore(), *environment_->retrievalFolder, retrieval_.indexGate};
}

void AppState::indexRecordingForRAG(IndexJob job)
{
    background_->start("Indexing " + job.id.toString(),
        [index = ragIndex(), job = std::move(job)] { RAGIndexing::indexRecording(index, job); });
}

void AppState::removeRecordingFromRAGIndex(const platform::Uuid& recordingID)
{
    // At once, not when the removal task gets going: a run under way stops now.
    auto index = ragIndex();
    index.gate->withdraw(recordingID);
    background_->start("Removing " + recordingID.toString() + " from the index",
        [index = std::move(index), recordingID] { RAGIndexing::removeRecording(index, recordingID); });
}

void AppState::backfillRAGIndex()
{
    if (retrieval_.isBackfilling) {
        retrieval_.backfillQueued = true;
        return;
    }
    retrieval_.isBackfilling = true;
    // The library as it stands now; the run works on its own copy.
    background_->start("Back-filling the retrieval index",
        [this, index = ragIndex(), transcripts = library_->transcriptByRecording(), recordings = library_->allRecordings(),
            now = std::chrono::system_clock::now()] {
            RAGIndexing::backfill(index, transcripts, recordings, now);
            callOnMainThread(this, [this] {
                retrieval_.isBackfilling = false;
                if (std::exchange(retrieval_.backfillQueued, false))
                    backfillRAGIndex();
            });
        });
}

} // namespace vondrel
