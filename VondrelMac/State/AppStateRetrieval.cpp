#include "VondrelMac/State/AppState.h"

#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/State/AppStateEnvironment.h"
#include "VondrelMac/State/RAGIndexing.h"

namespace vondrel {

// ---- Retrieval index: indexing, removal and the back-fill ------------------------------------

RAGIndexing::Index AppState::ragIndex()
{
    return {embeddingService(), vectorStore(), chunkStore(), *environment_->retrievalFolder};
}

void AppState::indexRecordingForRAG(IndexJob job)
{
    background_->start("Indexing " + job.id.toString(),
        [index = ragIndex(), job = std::move(job)] { RAGIndexing::indexRecording(index, job); });
}

void AppState::removeRecordingFromRAGIndex(const platform::Uuid& recordingID)
{
    background_->start("Removing " + recordingID.toString() + " from the index",
        [index = ragIndex(), recordingID] { RAGIndexing::removeRecording(index, recordingID); });
}

void AppState::backfillRAGIndex()
{
    if (isBackfilling_) {
        backfillQueued_ = true;
        return;
    }
    isBackfilling_ = true;
    // The library as it stands now; the run works on its own copy.
    background_->start("Back-filling the retrieval index",
        [this, index = ragIndex(), transcripts = transcriptByRecording(), recordings = allRecordings(),
            now = std::chrono::system_clock::now()] {
            RAGIndexing::backfill(index, transcripts, recordings, now);
            callOnMainThread(this, [this] {
                isBackfilling_ = false;
                if (std::exchange(backfillQueued_, false))
                    backfillRAGIndex();
            });
        });
}

} // namespace vondrel
