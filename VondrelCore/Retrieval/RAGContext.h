#pragma once

#include "VondrelCore/Retrieval/RAGSource.h"
#include "VondrelCore/Retrieval/TranscriptChunk.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace vondrel {

// What a question retrieves from past meetings: the chunks used (grouped by
// recording), the text a prompt embeds, and the cited recordings by id.
struct RAGContext {
    std::vector<TranscriptChunk> chunks;
    // Empty when there are no chunks.
    std::string formattedPrompt;
    std::unordered_map<platform::Uuid, RAGSource> sourceMap;
};

} // namespace vondrel
