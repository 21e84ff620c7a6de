/*
 * Creates, encodes and trims the entries of an embedding history. Normalisation happens in the
 * three-argument constructor, while decoding fills the fields directly and bypasses it.
 */
#include "ZerrantAudio/Diarizer/SpeakerDatabase/RawEmbedding.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"

#include "Platform/Values/JsonFields.h"

#include <algorithm>
#include <utility>

namespace zerrant {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kRawEmbeddingFields{
    jsonField("segmentId", &RawEmbedding::segmentId),
    jsonField("embedding", &RawEmbedding::embedding),
    jsonField("timestamp", &RawEmbedding::timestamp),
};

} // namespace

// The embedding passed to l2Normalized is the parameter, not the member being set; {3, 4} is
// stored as {0.6, 0.8}.
RawEmbedding::RawEmbedding(platform::Uuid segmentId, std::vector<float> embedding, platform::Date timestamp)
    : segmentId(segmentId)
    , embedding(l2Normalized(embedding))
    , timestamp(timestamp)
{
}

void to_json(platform::Json& json, const RawEmbedding& entry)
{
    kRawEmbeddingFields.encode(json, entry);
}

void from_json(const platform::Json& json, RawEmbedding& entry)
{
    kRawEmbeddingFields.decode(json, entry);
}

// Returns copies, so the result stays valid when the history is changed afterwards.
std::vector<std::vector<float>> embeddingsOf(const std::vector<RawEmbedding>& history)
{
    std::vector<std::vector<float>> embeddings;
    embeddings.reserve(history.size());
    for (const auto& entry : history)
        embeddings.push_back(entry.embedding);
    return embeddings;
}

void keepNewest(std::vector<RawEmbedding>& history, size_t count)
{
    if (history.size() <= count)
        return;
    // The sort has to come first because the erase drops entries from the front: with 70 entries
    // and a count of 50, the 20 earliest go.
    std::stable_sort(history.begin(), history.end(),
        [](const RawEmbedding& a, const RawEmbedding& b) { return a.timestamp < b.timestamp; });
    history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(count));
}

} // namespace zerrant
