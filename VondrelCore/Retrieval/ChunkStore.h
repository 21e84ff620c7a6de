#pragma once

#include "VondrelCore/Retrieval/PendingStoreFile.h"
#include "VondrelCore/Retrieval/TranscriptChunk.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vondrel {

// The transcript chunks of the retrieval index by id, with each recording's
// chunk ids; persisted as "chunks.json" (a JSON array of chunks, in no
// defined order). Thread-safe: every operation holds the store's lock.
// Save and load touch the file: call them from background work.
class ChunkStore {
public:
    ChunkStore();
    // A store over `file`: the file, when it exists, is loaded at the first
    // operation; a file that fails to load is logged and the store starts
    // empty, so the next save replaces it.
    explicit ChunkStore(std::filesystem::path file);
    ChunkStore(const ChunkStore&) = delete;
    ChunkStore& operator=(const ChunkStore&) = delete;

    // Makes `chunks` the recording's chunks (listed under `recordingID`
    // whatever their own field says); an empty list removes the recording.
    void replace(std::span<const TranscriptChunk> chunks, const platform::Uuid& recordingID);
    void remove(const platform::Uuid& recordingID);
    void removeAll();

    std::optional<TranscriptChunk> chunk(const platform::Uuid& id);
    // The known chunks among `ids`, in no defined order.
    std::vector<TranscriptChunk> chunks(const std::unordered_set<platform::Uuid>& ids);
    std::unordered_set<platform::Uuid> recordingIDs();
    std::unordered_set<platform::Uuid> chunkIDs(const platform::Uuid& recordingID);
    size_t count();

    // Writes every chunk atomically; throws platform::FileError or
    // platform::JsonError (a non-finite number) and leaves the old file.
    void save(const std::filesystem::path& file);
    // Replaces the contents with the file's; throws platform::FileError or
    // platform::JsonError and changes nothing unless the whole file reads.
    void load(const std::filesystem::path& file);

private:
    struct Contents {
        std::unordered_map<platform::Uuid, TranscriptChunk> chunksByID;
        std::unordered_map<platform::Uuid, std::unordered_set<platform::Uuid>> chunkIDsByRecording;
    };

    void loadIfNeeded();
    static Contents read(const std::filesystem::path& file);

    std::mutex mutex_;
    Contents contents_;
    PendingStoreFile pendingFile_;
};

} // namespace vondrel
