#pragma once

#include "VondrelCore/Retrieval/PendingStoreFile.h"
#include "VondrelCore/Retrieval/VectorEntry.h"
#include "VondrelCore/Retrieval/VectorSearchHit.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace vondrel {

// The embeddings of the retrieval index, in insertion order, searched by
// brute-force cosine similarity; persisted as "vectors.bin" (a JSON array of
// {"chunkID","recordingID","vector"} objects). Thread-safe: every operation
// holds the store's lock, so a search sees all of an upsert or none of it.
// Operations block (a search scans every vector, save and load touch the
// file): call them from background work.
//
// Vectors of the store's common length (the first one entered) live in one
// row-major matrix, searched with one matrix-vector product; others, and
// queries of another length, take a scalar path over the common prefix.
class VectorStore {
public:
    VectorStore();
    // A store over `file`: the file, when it exists, is loaded at the first
    // operation; a file that fails to load is logged and the store starts
    // empty, so the next save replaces it.
    explicit VectorStore(std::filesystem::path file);
    VectorStore(const VectorStore&) = delete;
    VectorStore& operator=(const VectorStore&) = delete;

    // Removes the recording's entries, then appends `entries` in order.
    void upsert(std::span<const VectorEntry> entries, const platform::Uuid& recordingID);
    void remove(const platform::Uuid& recordingID);
    void removeAll();
    size_t count();
    std::vector<VectorEntry> entries();

    // At most topK hits, best first; equal scores keep store order. Entries
    // whose vector is empty or all zero never match; neither does an empty or
    // all-zero query. A negative topK counts as 0.
    std::vector<VectorSearchHit> search(std::span<const float> query, int64_t topK);

    // Writes the entries atomically; throws platform::FileError or
    // platform::JsonError (a non-finite element) and leaves the old file.
    void save(const std::filesystem::path& file);
    // Replaces the entries with the file's; throws platform::FileError or
    // platform::JsonError and changes nothing unless the whole file reads.
    void load(const std::filesystem::path& file);

private:
    struct Row {
        platform::Uuid chunkID;
        platform::Uuid recordingID;
        double norm2 = 0;
        // Elements of a vector not of the common length.
        std::vector<float> other;
        // The row in the matrix, or -1.
        int64_t matrixRow = -1;
    };
    struct Contents {
        std::vector<Row> rows;
        // Row-major, one row per Row with a matrixRow, in store order.
        std::vector<float> matrix;
        size_t dimension = 0;

        void append(std::span<const float> vector, const platform::Uuid& chunkID, const platform::Uuid& recordingID);
        void removeRecording(const platform::Uuid& recordingID);
        std::span<const float> vector(const Row& row) const;
    };

    void loadIfNeeded();
    static Contents read(const std::filesystem::path& file);

    std::mutex mutex_;
    Contents contents_;
    PendingStoreFile pendingFile_;
};

} // namespace vondrel
