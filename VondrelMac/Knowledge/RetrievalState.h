#pragma once

#include <memory>

namespace vondrel {

class ChunkStore;
class EmbeddingService;
class IndexWriteGate;
class VectorStore;

// The retrieval index: its stores, each made on first use, and the backfill runs.
struct RetrievalState {
    std::shared_ptr<EmbeddingService> embeddingService;
    std::shared_ptr<VectorStore> vectorStore;
    std::shared_ptr<ChunkStore> chunkStore;
    std::shared_ptr<IndexWriteGate> indexGate;
    bool isBackfilling = false;
    // A backfill asked for during a run starts one more run after it.
    bool backfillQueued = false;
};

} // namespace vondrel
