#include "VondrelMac/Knowledge/RAGIndexing.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/SetAside.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "VondrelCore/Support/PrintLine.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGIndexManifest.h"
#include "VondrelCore/Retrieval/TranscriptChunker.h"
#include "VondrelCore/Retrieval/VectorStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vondrel::RAGIndexing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestFile = "rag-manifest.json";

// Diagnostic lines of the program go to standard output, as its users expect them there.
// The manifest in the file; none for a missing file, and none for one that
// does not decode, which is set aside so that it is not met again.
std::optional<RAGIndexManifest> readManifest(const fs::path& file, platform::Date now)
{
    std::string text;
    try {
        text = platform::readFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    try {
        return platform::parseJson(text).get<RAGIndexManifest>();
    } catch (const std::exception& error) {
        printLine(std::string("[RAG] Backfill found an unreadable manifest: ") + error.what());
        const fs::path aside = platform::setAsideUnreadable(file, now, "retrieval manifest");
        printLine("[RAG] Kept the unreadable manifest as " + aside.string());
        return std::nullopt;
    }
}

} // namespace

Outcome indexRecording(const Index& index, const IndexJob& job)
{
    IndexWriteGate::Run run(*index.gate, job.id);
    const auto write = [&](const std::function<void()>& step) { return index.gate->write(job.id, step); };
    bool loading = false;
    try {
        const auto chunks = TranscriptChunker::chunk(job.turns, job.id, job.title, job.date, 3, 1);
        if (!write([&] { index.chunkStore->replace(chunks, job.id); }))
            return Outcome::withdrawn;
        loading = true;
        index.embeddingService->loadModel();
        loading = false;
        std::vector<std::string> texts;
        for (const auto& chunk : chunks)
            texts.push_back(chunk.text);
        const auto vectors = index.embeddingService->embedBatch(texts);
        platform::checkCancellation();
        std::vector<VectorEntry> entries;
        for (size_t i = 0; i < std::min(chunks.size(), vectors.size()); ++i) {
            if (!std::all_of(vectors[i].begin(), vectors[i].end(), [](float x) { return std::isfinite(x); }))
                throw std::runtime_error("The embedding of chunk " + std::to_string(i) + " holds a number that is not finite.");
            entries.push_back({chunks[i].id, job.id, vectors[i]});
        }
        // Vectors first: a chunk file never lists chunks the vector file lacks.
        if (!write([&] { index.vectorStore->upsert(entries, job.id); })
            || !write([&] { index.vectorStore->save(index.folder / "vectors.bin"); })
            || !write([&] { index.chunkStore->save(index.folder / "chunks.json"); }))
            return Outcome::withdrawn;
        return Outcome::indexed;
    } catch (const platform::CancellationError&) {
        if (run.withdrawn())
            return Outcome::withdrawn;
        throw;
    } catch (const std::exception& error) {
        printLine("[RAG] Indexing failed for " + job.id.toString() + ": " + error.what());
        return loading ? Outcome::modelUnavailable : Outcome::failed;
    }
}

void removeRecording(const Index& index, const platform::Uuid& recordingID)
{
    index.gate->withdraw(recordingID);
    index.gate->remove(recordingID, [&] {
        const auto saving = [&](const char* file, const std::function<void()>& save) {
            try {
                save();
            } catch (const std::exception& error) {
                printLine("[RAG] Removing " + recordingID.toString() + " from " + file + " failed: " + error.what());
            }
        };
        index.vectorStore->remove(recordingID);
        saving("vectors.bin", [&] { index.vectorStore->save(index.folder / "vectors.bin"); });
        index.chunkStore->remove(recordingID);
        saving("chunks.json", [&] { index.chunkStore->save(index.folder / "chunks.json"); });
    });
}

void backfill(const Index& index, const std::map<platform::Uuid, std::vector<TranscriptTurn>>& transcripts,
    const std::vector<RecordingDisplay>& recordings, platform::Date now)
{
    try {
        const fs::path file = index.folder / kManifestFile;
        RAGIndexManifest manifest = readManifest(file, now).value_or(RAGIndexManifest{});
        if (manifest.needsRebuild(RAGIndexManifest::currentModelID)) {
            index.vectorStore->removeAll();
            index.chunkStore->removeAll();
            manifest = {};
        }
        std::vector<IndexJob> jobs;
        bool pending = false;
        for (const auto& [id, turns] : transcripts) {
            if (manifest.indexedRecordingIDs.contains(id))
                continue;
            pending = true;
            const auto entry = std::find_if(
                recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
            if (entry != recordings.end())
                jobs.push_back({id, entry->title, entry->date, turns});
        }
        if (!pending)
            return;
        for (const IndexJob& job : jobs) {
            platform::checkCancellation();
            const Outcome outcome = indexRecording(index, job);
            if (outcome == Outcome::modelUnavailable)
                return;
            if (outcome == Outcome::indexed)
                manifest.indexedRecordingIDs.insert(job.id);
        }
        manifest.embeddingModelID = RAGIndexManifest::currentModelID;
        manifest.embeddingModelVersion = RAGIndexManifest::currentModelVersion;
        manifest.lastFullRebuild = now;
        platform::writeFileAtomically(file, platform::writeJson(platform::Json(manifest)));
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        printLine(std::string("[RAG] Backfill failed: ") + error.what());
    }
}

} // namespace vondrel::RAGIndexing
