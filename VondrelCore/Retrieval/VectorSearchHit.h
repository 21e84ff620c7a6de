#pragma once

#include "VondrelCore/Retrieval/VectorEntry.h"

namespace vondrel {

// One search result: an entry and its cosine similarity to the query.
struct VectorSearchHit {
    VectorEntry entry;
    float score = 0;

    bool operator==(const VectorSearchHit&) const = default;
};

} // namespace vondrel
