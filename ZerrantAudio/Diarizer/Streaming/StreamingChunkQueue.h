#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

// A sliding buffer that hands out overlapping windows: each window is a
// chunk plus the left and right context around it, and the next window
// starts one chunk later. Sizes count floats (frames × stride). A stream
// starts with left-context zeros. Consumed floats stay in the buffer until an
// append would outgrow its reserved room; windows are views into the
// buffer, valid until the next change.
struct StreamingChunkQueue {
    int64_t stride = 1;
    int64_t contextFloats = 0;     // overlap of consecutive windows
    int64_t chunkFloats = 0;       // advance per window
    int64_t paddedChunkFloats = 0; // window length
    int64_t leftContextFloats = 0;
    int64_t head = 0; // first unconsumed float
    std::vector<float> buffer;

    // Contexts and chunk in frames, each of at least 0 (chunk at least 1).
    StreamingChunkQueue(int64_t chunkSize, int64_t leftContext, int64_t rightContext, int64_t stride);

    int64_t count() const { return static_cast<int64_t>(buffer.size()) - head; }
    // No floats at all, consumed ones included.
    bool isEmpty() const { return buffer.empty(); }
    bool hasChunk() const { return count() >= paddedChunkFloats; }
    int64_t availableChunkCount() const;

    void append(std::span<const float> values);
    void appendZeros(int64_t count);

    // The next window, consuming one chunk.
    std::optional<std::span<const float>> popChunk();
    // Every whole chunk as one span (n chunks plus the context), consuming n chunks.
    std::optional<std::span<const float>> popAllChunks();

    void reset();

    friend bool operator==(const StreamingChunkQueue&, const StreamingChunkQueue&) = default;

private:
    void compactFor(int64_t incoming);
};

} // namespace zerrant
