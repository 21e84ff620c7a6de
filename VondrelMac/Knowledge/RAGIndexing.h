#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/IndexJob.h"
#include "VondrelMac/Records/SpeakerMap.h"
#include "VondrelMac/Knowledge/IndexWriteGate.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vondrel {

class ChunkStore;
class EmbeddingService;
class VectorStore;

// The retrieval index's steps that the application state runs in background
// work: indexing one recording, removing one, and the back-fill of older
// meetings. Each prints its failures as one "[RAG] …" line and never throws.
//
// rag-manifest.json lists each indexed recording with a fingerprint of what
// it was indexed from, so that the back-fill finds the meetings whose title,
// turns or speaker names changed since.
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

// What the back-fill compares the index with.
struct LibraryCopy {
    std::map<platform::Uuid, std::vector<TranscriptTurn>> transcripts;
    std::vector<RecordingDisplay> recordings;
    std::map<platform::Uuid, SpeakerMap<std::string>> speakerNames;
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
    // A later run of the recording took over: this one stopped and wrote
    // nothing more.
    superseded,
};

// The recording as the index holds it: the entry's title and date, and its
// turns under the names given to their speakers (`names` may be null).
IndexJob jobFor(const RecordingDisplay& entry, const std::vector<TranscriptTurn>& turns,
    const SpeakerMap<std::string>* names);
// Changes with anything the recording's chunks are made from.
std::string fingerprint(const IndexJob& job);

// Cuts the turns into chunks of three turns overlapping by one, embeds
// them, then in one turn of the gate replaces the recording's chunks and
// vectors, saves vectors.bin and chunks.json and enters the recording in
// the manifest. A vector with a non-finite element fails the recording
// before it reaches the store. Nothing is written once the recording is
// withdrawn or a run asked for after `ticket` has taken over (either also
// cancels the run). Throws only CancellationError, when the calling task is
// cancelled.
Outcome indexRecording(const Index& index, const IndexJob& job, IndexWriteGate::Ticket ticket);
// A run asked for now.
Outcome indexRecording(const Index& index, const IndexJob& job);

// Withdraws the recording, removes its vectors and chunks, saves both files
// and takes it out of the manifest; a failed save is printed and dropped.
void removeRecording(const Index& index, const platform::Uuid& recordingID);

// Indexes every transcribed recording that rag-manifest.json does not list
// as indexed from what the library now holds (all of them when it names
// another model, after emptying both stores), one after another, as of
// `asOf`: a recording asked to be indexed after that is left to that run.
// A transcript without a library entry stays pending; a model that does not
// load ends the run with nothing entered. An undecodable manifest is set
// aside and counts as none.
void backfill(const Index& index, const LibraryCopy& library, platform::Date now, IndexWriteGate::Ticket asOf);

} // namespace RAGIndexing

} // namespace vondrel
