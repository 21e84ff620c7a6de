#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/IndexJob.h"
#include "VondrelMac/Knowledge/IndexWriteGate.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace vondrel {

class ChunkStore;
class EmbeddingService;
class VectorStore;

// The retrieval index's steps that the application state runs in background
// work: indexing one recording, removing one, and the back-fill of older
// meetings. Each prints its failures as one "[RAG] …" line and never throws.
namespace RAGIndexing {

// The index of the process and the folder of its files.
struct Index {
    std::shared_ptr<EmbeddingService> embeddingService;
    std::shared_ptr<VectorStore> vectorStore;
    std::shared_ptr<ChunkStore> chunkStore;
    std::filesystem::path folder;
    // Shared by every run and removal on this index.
    std::shared_ptr<IndexWriteGate> gate = std::make_shared<IndexWriteGate>();
};

enum class Outcome {
    indexed,
    // Chunking, embedding or saving failed; the next recording may fare better.
    failed,
    // The embedding model did not load: no later recording would fare better.
    modelUnavailable,
    // The recording was deleted meanwhile: the run stopped and wrote nothing
    // more for it.
    withdrawn,
};

// Cuts the turns into chunks of three turns overlapping by one, replaces the
// recording's chunks and vectors, then saves vectors.bin and chunks.json. A
// vector with a non-finite element fails the recording before it reaches
// the store. Each store write is refused once the recording is withdrawn
// (withdrawal also cancels the run). Throws only CancellationError, when the
// calling task is cancelled.
Outcome indexRecording(const Index& index, const IndexJob& job);

// Withdraws the recording, removes its vectors and chunks and saves both
// files; a failed save is printed and dropped.
void removeRecording(const Index& index, const platform::Uuid& recordingID);

// Indexes every transcribed recording that rag-manifest.json does not list
// (all of them when it names another model, after emptying both stores),
// then lists those that were indexed. A transcript without a library entry
// stays pending; a model that does not load ends the run with nothing
// entered. An undecodable manifest is set aside and counts as none.
void backfill(const Index& index, const std::map<platform::Uuid, std::vector<TranscriptTurn>>& transcripts,
    const std::vector<RecordingDisplay>& recordings, platform::Date now);

} // namespace RAGIndexing

} // namespace vondrel
