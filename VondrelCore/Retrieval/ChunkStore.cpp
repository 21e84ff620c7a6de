/*
 * Keeps transcript chunks in two maps under one mutex: the chunks by id, and the chunk ids of each
 * recording. Operations other than removeAll and load first call loadIfNeeded, so a file given at
 * construction is read before its contents are used or changed. Code that edits one map must edit
 * the other, since removal finds a recording's chunks only through its id set.
 */
#include "VondrelCore/Retrieval/ChunkStore.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/JsonError.h"

namespace vondrel {

namespace fs = std::filesystem;

ChunkStore::ChunkStore() = default;

ChunkStore::ChunkStore(fs::path file)
    : pendingFile_(std::move(file))
{
}

void ChunkStore::loadIfNeeded()
{
    // The caller must hold mutex_. The assignment happens only after read has returned, so a file
    // that fails halfway leaves contents_ untouched.
    pendingFile_.take([this](const fs::path& file) { contents_ = read(file); });
}

void ChunkStore::replace(std::span<const TranscriptChunk> chunks, const platform::Uuid& recordingID)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    auto& byRecording = contents_.chunkIDsByRecording;
    // Old chunks go first; otherwise ids absent from the new list would stay in chunksByID with no
    // recording listing them.
    if (const auto old = byRecording.find(recordingID); old != byRecording.end())
        for (const platform::Uuid& id : old->second)
            contents_.chunksByID.erase(id);
    std::unordered_set<platform::Uuid> ids;
    for (const TranscriptChunk& chunk : chunks) {
        // When an id occurs twice in the list, the later chunk wins and the set holds the id once.
        contents_.chunksByID.insert_or_assign(chunk.id, chunk);
        ids.insert(chunk.id);
    }
    // No empty set is kept, so recordingIDs() does not report a recording that has just lost its
    // chunks.
    if (ids.empty())
        byRecording.erase(recordingID);
    else
        byRecording[recordingID] = std::move(ids);
}

void ChunkStore::remove(const platform::Uuid& recordingID)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    const auto old = contents_.chunkIDsByRecording.find(recordingID);
    if (old == contents_.chunkIDsByRecording.end())
        return;
    for (const platform::Uuid& id : old->second)
        contents_.chunksByID.erase(id);
    // Erased last, because the loop above still walks the set that this entry owns.
    contents_.chunkIDsByRecording.erase(old);
}

void ChunkStore::removeAll()
{
    std::lock_guard lock(mutex_);
    // Without the drop, the next operation would read the pending file and bring the removed
    // chunks back.
    pendingFile_.drop();
    contents_ = {};
}

std::optional<TranscriptChunk> ChunkStore::chunk(const platform::Uuid& id)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    const auto found = contents_.chunksByID.find(id);
    if (found == contents_.chunksByID.end())
        return std::nullopt;
    return found->second;
}

std::vector<TranscriptChunk> ChunkStore::chunks(const std::unordered_set<platform::Uuid>& ids)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    std::vector<TranscriptChunk> result;
    for (const platform::Uuid& id : ids)
        if (const auto found = contents_.chunksByID.find(id); found != contents_.chunksByID.end())
            result.push_back(found->second);
    return result;
}

std::unordered_set<platform::Uuid> ChunkStore::recordingIDs()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    std::unordered_set<platform::Uuid> ids;
    for (const auto& [recordingID, chunkIDs] : contents_.chunkIDsByRecording)
        ids.insert(recordingID);
    return ids;
}

std::unordered_set<platform::Uuid> ChunkStore::chunkIDs(const platform::Uuid& recordingID)
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    const auto found = contents_.chunkIDsByRecording.find(recordingID);
    return found == contents_.chunkIDsByRecording.end() ? std::unordered_set<platform::Uuid>{} : found->second;
}

size_t ChunkStore::count()
{
    std::lock_guard lock(mutex_);
    loadIfNeeded();
    return contents_.chunksByID.size();
}

void ChunkStore::save(const fs::path& file)
{
    std::lock_guard lock(mutex_);
    // Saving before the first read would otherwise replace the file's chunks with an empty array.
    loadIfNeeded();
    std::string text = "[";
    for (const auto& [id, chunk] : contents_.chunksByID) {
        // A size above 1 means a chunk already follows the "[". An empty store gives "[]".
        if (text.size() > 1)
            text += ',';
        appendJson(text, chunk);
    }
    text += ']';
    platform::writeFileAtomically(file, text);
}

void ChunkStore::load(const fs::path& file)
{
    // Parsed before the lock is taken, so other threads keep working meanwhile; whatever they
    // change in that time is replaced below.
    Contents contents = read(file);
    std::lock_guard lock(mutex_);
    pendingFile_.drop();
    contents_ = std::move(contents);
}

ChunkStore::Contents ChunkStore::read(const fs::path& file)
{
    const platform::Json json = platform::parseJson(platform::readFile(file));
    if (!json.is_array())
        throw platform::JsonError(file.filename().string() + " does not hold an array of chunks.");
    Contents contents;
    for (const platform::Json& element : json) {
        TranscriptChunk chunk;
        from_json(element, chunk);
        // The file holds no separate listing, so the id sets are rebuilt from each chunk's own
        // recordingID. This must precede the next line, which moves the chunk away.
        contents.chunkIDsByRecording[chunk.recordingID].insert(chunk.id);
        contents.chunksByID.insert_or_assign(chunk.id, std::move(chunk));
    }
    return contents;
}

} // namespace vondrel
