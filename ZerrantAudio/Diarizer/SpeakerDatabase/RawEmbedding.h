#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/JsonFwd.h"
#include "Platform/Values/Uuid.h"

#include <cstddef>
#include <vector>

namespace zerrant {

// One segment embedding in a speaker's history.
struct RawEmbedding {
    platform::Uuid segmentId;
    std::vector<float> embedding; // unit length when made here; decoding keeps what it reads
    platform::Date timestamp;

    RawEmbedding() = default;
    // Stores the embedding after l2Normalized.
    RawEmbedding(platform::Uuid segmentId, std::vector<float> embedding, platform::Date timestamp);
};

// Keys "segmentId", "embedding", "timestamp", all required; dates in the
// encoding in force. Nothing is normalised or trimmed on reading.
void to_json(platform::Json& json, const RawEmbedding& entry);
void from_json(const platform::Json& json, RawEmbedding& entry);

// The entries' embeddings, in order.
std::vector<std::vector<float>> embeddingsOf(const std::vector<RawEmbedding>& history);

// Cuts a history to its `count` newest entries, kept in time order (oldest
// first), so the next addition still evicts the oldest. Equal times keep
// their order. A history of `count` entries or fewer is left as it is.
void keepNewest(std::vector<RawEmbedding>& history, size_t count);

} // namespace zerrant
