#pragma once

#include "Platform/Values/Uuid.h"

#include <vector>

namespace vondrel {

// The embedding of one transcript chunk, as the embedding service gave it
// (not normalised).
struct VectorEntry {
    platform::Uuid chunkID;
    platform::Uuid recordingID;
    std::vector<float> vector;

    bool operator==(const VectorEntry&) const = default;
};

} // namespace vondrel
