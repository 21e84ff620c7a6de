#include "ZerrantAudio/Diarizer/Streaming/StreamingChunkQueue.h"

#include <algorithm>

namespace zerrant {

StreamingChunkQueue::StreamingChunkQueue(int64_t chunkSize, int64_t leftContext, int64_t rightContext,
    int64_t frameStride)
    : stride(frameStride)
    , contextFloats((leftContext + rightContext) * frameStride)
    , chunkFloats(chunkSize * frameStride)
    , paddedChunkFloats(chunkFloats + contextFloats)
    , leftContextFloats(leftContext * frameStride)
{
    buffer.reserve(static_cast<size_t>(2 * paddedChunkFloats));
    buffer.resize(static_cast<size_t>(leftContextFloats), 0.0f);
}

int64_t StreamingChunkQueue::availableChunkCount() const
{
    return std::max<int64_t>(0, (count() - contextFloats) / chunkFloats);
}

void StreamingChunkQueue::compactFor(int64_t incoming)
{
    if (count() + incoming > static_cast<int64_t>(buffer.capacity()) && head > 0) {
        buffer.erase(buffer.begin(), buffer.begin() + head);
        head = 0;
    }
}

void StreamingChunkQueue::append(std::span<const float> values)
{
    compactFor(static_cast<int64_t>(values.size()));
    buffer.insert(buffer.end(), values.begin(), values.end());
}

void StreamingChunkQueue::appendZeros(int64_t zeros)
{
    if (zeros <= 0)
        return;
    compactFor(zeros);
    buffer.resize(buffer.size() + static_cast<size_t>(zeros), 0.0f);
}

std::optional<std::span<const float>> StreamingChunkQueue::popChunk()
{
    if (!hasChunk())
        return std::nullopt;
    const std::span<const float> window(buffer.data() + head, static_cast<size_t>(paddedChunkFloats));
    head += chunkFloats;
    return window;
}

std::optional<std::span<const float>> StreamingChunkQueue::popAllChunks()
{
    if (!hasChunk())
        return std::nullopt;
    const int64_t chunks = (count() - contextFloats) / chunkFloats;
    const std::span<const float> span(buffer.data() + head, static_cast<size_t>(chunks * chunkFloats + contextFloats));
    head += chunks * chunkFloats;
    return span;
}

void StreamingChunkQueue::reset()
{
    head = 0;
    buffer.clear();
    buffer.resize(static_cast<size_t>(leftContextFloats), 0.0f);
}

} // namespace zerrant
