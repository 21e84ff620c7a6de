#pragma once

#include "VondrelCore/Retrieval/RAGContext.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vondrel {

class ChunkStore;
class EmbeddingService;
class VectorStore;

namespace RAGAssembler {

// Embeds the query (the service's model already loaded), takes the topK
// nearest chunks and assembles them; hits whose chunk is gone are dropped.
// Throws what the embedding throws. Blocks: call it from background work.
RAGContext retrieve(std::string_view query, const EmbeddingService& embeddingService, VectorStore& vectorStore,
    ChunkStore& chunkStore, int64_t topK, size_t maxChunksPerSource);

// Chunks best first: grouped by recording in order of first appearance, the
// recordings tagged [src-0], [src-1]… in that order, each keeping at most
// maxChunksPerSource chunks (every recording keeps its source).
RAGContext assemble(const std::vector<TranscriptChunk>& chunks, size_t maxChunksPerSource);

} // namespace RAGAssembler

} // namespace vondrel
