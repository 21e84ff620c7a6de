#pragma once

#include "VondrelCore/Retrieval/RetrievalStore.h"

namespace vondrel {

// The vector store of the retrieval index ("vectors.bin").
class VectorStore final : public RetrievalStore { };

} // namespace vondrel
