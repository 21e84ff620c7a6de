#include "VondrelMac/Knowledge/RAGIndexing.h"

#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/SetAside.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Values/Json.h"
#include "VondrelCore/Support/PrintLine.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGIndexManifest.h"
#include "VondrelCore/Retrieval/TranscriptChunker.h"
#include "VondrelCore/Retrieval/VectorStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vondrel::RAGIndexing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestFile = "rag-manifest.json";
constexpr int kWindowTurns = 3;
constexpr int kOverlapTurns = 1;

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

void writeManifest(const fs::path& file, const RAGIndexManifest& manifest)
{
    platform::writeFileAtomically(file, platform::writeJson(platform::Json(manifest)));
}

// Changes the manifest in the file, in a turn of the gate. A missing file is
// the default manifest; one that does not decode is left for the next
// back-fill, which sets it aside and indexes everything again. A failure is
// printed: the index itself is saved, and the next back-fill sees the
// recording as not entered and indexes it again.
void changeManifest(const Index& index, const platform::Uuid& recordingID, const char* what,
    const std::function<bool(RAGIndexManifest&)>& change)
{
    const fs::path file = index.folder / kManifestFile;
    try {
        RAGIndexManifest manifest;
        if (fs::exists(file))
            manifest = platform::parseJson(platform::readFile(file)).get<RAGIndexManifest>();
        if (change(manifest))
            writeManifest(file, manifest);
    } catch (const std::exception& error) {
        printLine(std::string("[RAG] ") + what + " " + recordingID.toString() + " in the manifest failed: " + error.what());
    }
}

} // namespace

IndexJob jobFor(const RecordingDisplay& entry, const std::vector<TranscriptTurn>& turns,
    const SpeakerMap<std::string>* names)
{
    IndexJob job{entry.id, entry.title, entry.date, turns};
    if (names)
        for (auto& turn : job.turns)
            turn.speakerLabel = currentSpeakerName(turn, names);
    return job;
}

std::string fingerprint(const IndexJob& job)
{
    // Every piece with its length before it, so that no two jobs run
    // together into the same text; bytes as they are (a transcript's text
    // need not be valid UTF-8).
    std::string made;
    const auto piece = [&](std::string_view text) {
        made += std::to_string(text.size());
        made += ':';
        made += text;
    };
    const auto number = [&](double value) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        piece(std::string_view(digits, size_t(end - digits)));
    };
    // The way chunks are cut, then what they are cut from.
    piece(std::to_string(kWindowTurns) + "/" + std::to_string(kOverlapTurns));
    piece(job.title);
    piece(std::to_string(job.date.time_since_epoch().count()));
    for (const TranscriptTurn& turn : job.turns) {
        piece(turn.timestamp);
        piece(turn.speakerLabel);
        piece(turn.text);
        number(turn.startSec);
    }
    return platform::sha256Hex(made);
}

Outcome indexRecording(const Index& index, const IndexJob& job)
{
    return indexRecording(index, job, index.gate->ask(job.id));
}

Outcome indexRecording(const Index& index, const IndexJob& job, IndexWriteGate::Ticket ticket)
{
    IndexWriteGate::Run run(*index.gate, job.id, ticket);
    const auto stopped = [&] { return run.withdrawn() ? Outcome::withdrawn : Outcome::superseded; };
    bool loading = false;
    try {
        // A run that lost its place before it got going does nothing.
        platform::checkCancellation();
        const auto chunks = TranscriptChunker::chunk(job.turns, job.id, job.title, job.date, kWindowTurns, kOverlapTurns);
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
        const std::string madeFrom = fingerprint(job);
        // One turn: a search never meets the recording's chunks from one run
        // and its vectors from another, and the manifest enters what the
        // files hold.
        const bool landed = run.write([&] {
            index.chunkStore->replace(chunks, job.id);
            index.vectorStore->upsert(entries, job.id);
            // Vectors first: a chunk file never lists chunks the vector file lacks.
            index.vectorStore->save(index.folder / "vectors.bin");
            index.chunkStore->save(index.folder / "chunks.json");
            changeManifest(index, job.id, "Entering", [&](RAGIndexManifest& manifest) {
                manifest.enter(job.id, madeFrom);
                return true;
            });
        });
        return landed ? Outcome::indexed : stopped();
    } catch (const platform::CancellationError&) {
        if (run.withdrawn() || run.superseded())
            return stopped();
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
        changeManifest(index, recordingID, "Removing", [&](RAGIndexManifest& manifest) {
            if (!manifest.indexedRecordingIDs.contains(recordingID) && !manifest.indexedFingerprints.contains(recordingID))
                return false;
            manifest.forget(recordingID);
            return true;
        });
    });
}

void backfill(const Index& index, const LibraryCopy& library, platform::Date now, IndexWriteGate::Ticket asOf)
{
    try {
        const fs::path file = index.folder / kManifestFile;
        RAGIndexManifest manifest = readManifest(file, now).value_or(RAGIndexManifest{});
        if (manifest.needsRebuild(RAGIndexManifest::currentModelID)) {
            // Emptied on disk with the manifest, so that what is not indexed
            // again (a transcript without its entry) is not listed as indexed.
            index.gate->writeIndex([&] {
                index.vectorStore->removeAll();
                index.chunkStore->removeAll();
                index.vectorStore->save(index.folder / "vectors.bin");
                index.chunkStore->save(index.folder / "chunks.json");
                manifest = {};
                writeManifest(file, manifest);
            });
        }
        std::vector<IndexJob> jobs;
        bool pending = false;
        for (const auto& [id, turns] : library.transcripts) {
            const auto entry = std::find_if(library.recordings.begin(), library.recordings.end(),
                [&](const RecordingDisplay& r) { return r.id == id; });
            if (entry == library.recordings.end()) {
                // Nothing to index it with; pending until it has an entry.
                pending = pending || !manifest.indexedRecordingIDs.contains(id);
                continue;
            }
            const auto names = library.speakerNames.find(id);
            IndexJob job = jobFor(*entry, turns, names == library.speakerNames.end() ? nullptr : &names->second);
            if (manifest.holds(id, fingerprint(job)))
                continue;
            pending = true;
            jobs.push_back(std::move(job));
        }
        if (!pending)
            return;
        for (const IndexJob& job : jobs) {
            platform::checkCancellation();
            // Each run enters its recording in the manifest itself.
            if (indexRecording(index, job, asOf) == Outcome::modelUnavailable)
                return;
        }
        index.gate->writeIndex([&] {
            RAGIndexManifest written;
            if (fs::exists(file))
                written = platform::parseJson(platform::readFile(file)).get<RAGIndexManifest>();
            written.embeddingModelID = RAGIndexManifest::currentModelID;
            written.embeddingModelVersion = RAGIndexManifest::currentModelVersion;
            written.lastFullRebuild = now;
            writeManifest(file, written);
        });
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        printLine(std::string("[RAG] Backfill failed: ") + error.what());
    }
}

} // namespace vondrel::RAGIndexing
