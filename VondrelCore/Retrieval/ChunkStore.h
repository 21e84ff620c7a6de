#pragma once

#include "VondrelCore/Retrieval/RetrievalStore.h"

namespace vondrel {

// The chunk store of the retrieval index ("chunks.json").
class ChunkStore final : public RetrievalStore { };

} // namespace vondrel
