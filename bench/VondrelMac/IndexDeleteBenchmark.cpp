// A recording deleted while the retrieval index saves a large library's
// chunks (by default 1 000 recordings of 100 chunks of 384 floats: 100 000
// chunks). Through the application state: another recording's indexing run
// embeds its few chunks, then saves both index files; while that save runs,
// the GUI thread deletes an indexed recording (LibraryArea::deleteRecording:
// the library entry, the withdrawal from the index, the removal started in
// background work) and then withdraws one more recording on its own. Prints
// how long each GUI-thread call blocked, where in the save it fell, how long
// the save of both files takes alone, and when the removal's own save ended.
//
//   index_delete_benchmark [recordings [chunks per recording]]      (default: 1000 100)

#include "bench/Support/RandomVector.h"
#include "bench/Support/ScratchFolders.h"
#include "bench/Support/Timing.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/TextEmbedder.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/App/ProgramEnvironment.h"
#include "VondrelMac/Knowledge/RAGIndexing.h"
#include "VondrelMac/State/AppStateAreas.h"

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

using namespace vondrel;
using ::bench::Clock;
using ::bench::secondsSince;
using platform::Uuid;
using vondrel::bench::randomVector;
namespace fs = std::filesystem;

namespace {

// Vectors of the index's width, counting the texts it was given.
class CountingEmbedder final : public TextEmbedder {
public:
    std::vector<float> encode(std::string_view text, int) const override
    {
        std::mt19937 random(static_cast<unsigned>(std::hash<std::string_view>{}(text)));
        auto vector = randomVector(random);
        ++encoded;
        return vector;
    }
    mutable std::atomic<int> encoded{0};
};

// Three turns of about fifteen words, as a chunk of a meeting holds.
std::string chunkText(size_t number)
{
    std::string text;
    for (int turn = 0; turn < 3; ++turn)
        text += "[00:0" + std::to_string(turn) + " Speaker " + std::to_string(turn + 1) + "] We went through point "
            + std::to_string(number) + " of the plan and agreed to revisit the budget next week.\n";
    return text;
}

double milliseconds(double seconds) { return seconds * 1000; }

fs::file_time_type modified(const fs::path& file)
{
    std::error_code ec;
    return fs::last_write_time(file, ec);
}

} // namespace

int main(int argc, char** argv)
{
    const size_t recordings = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const size_t perRecording = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
    if (recordings < 1 || perRecording < 1) {
        std::fprintf(stderr, "usage: %s [recordings [chunks per recording]]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::TemporaryFolder scratch("vondrel-index-delete-bench-");
    vondrel::bench::useScratchFolders(scratch.path());
    QApplication application(argc, argv);

    const fs::path support = scratch / "support";
    const fs::path recordingsFolder = scratch / "Recordings";
    fs::create_directories(recordingsFolder);
    fs::create_directories(scratch / "embedding");
    fs::create_directories(scratch / "live");
    auto embedder = std::make_shared<CountingEmbedder>();
    AppStateEnvironment environment;
    environment.settings = std::make_shared<SettingsStore>(scratch / "settings.conf");
    environment.settings->setString("vondrel.recordingsStoragePath", recordingsFolder.string());
    environment.keyStore = std::make_shared<platform::InMemoryKeyStore>();
    environment.keyOptions.environment = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    environment.keyOptions.supportFolder = support;
    environment.accountFullName = [] { return std::string("Dana Scully"); };
    environment.makeEmbeddingService = [&](const std::string&) {
        EmbeddingService::Options options;
        options.loader = [embedder](const fs::path&) { return embedder; };
        return std::make_shared<EmbeddingService>((scratch / "embedding").string(), options);
    };
    environment.retrievalIndexing = true;
    environment.retrievalFolder = support;
    environment.liveTemporaryFolder = scratch / "live";
    environment.networkLogFile = support / "NetworkActivityLog.store";
    AppState state(programEnvironment(std::move(environment)));

    // The index of a large library, saved once.
    auto start = Clock::now();
    const auto index = state.knowledge().ragIndex();
    std::mt19937 random(42);
    std::vector<Uuid> indexed;
    const auto date = std::chrono::system_clock::now();
    for (size_t r = 0; r < recordings; ++r) {
        const Uuid id = Uuid::random();
        indexed.push_back(id);
        std::vector<TranscriptChunk> chunks;
        std::vector<VectorEntry> entries;
        for (size_t c = 0; c < perRecording; ++c) {
            const Uuid chunkID = Uuid::random();
            chunks.push_back({chunkID, id, "Meeting " + std::to_string(r), date, "Speaker 1", chunkText(c),
                static_cast<double>(c) * 30, {int64_t(2 * c), int64_t(2 * c + 2)}});
            entries.push_back({chunkID, id, randomVector(random)});
        }
        index.chunkStore->replace(chunks, id);
        index.vectorStore->upsert(entries, id);
    }
    std::printf("index: %zu recordings x %zu chunks x %zu floats, filled in %.1f s\n", recordings, perRecording,
        vondrel::bench::kEmbeddingDimension, secondsSince(start));
    start = Clock::now();
    index.vectorStore->save(support / "vectors.bin");
    const double vectorSave = secondsSince(start);
    start = Clock::now();
    index.chunkStore->save(support / "chunks.json");
    const double chunkSave = secondsSince(start);
    std::printf("save alone: vectors.bin %.0f MB in %.2f s, chunks.json %.0f MB in %.2f s, %.2f s together\n",
        static_cast<double>(fs::file_size(support / "vectors.bin")) / 1e6, vectorSave,
        static_cast<double>(fs::file_size(support / "chunks.json")) / 1e6, chunkSave, vectorSave + chunkSave);

    // The recording the user deletes, with its audio file.
    const Uuid doomed = indexed.front();
    const fs::path audio = recordingsFolder / "doomed.wav";
    std::ofstream(audio) << "audio";
    state.library().setAllRecordings({RecordingDisplay{doomed, "Meeting 0", RecordingSource::iosMic, "9:05 AM", "1m",
        std::nullopt, {}, date}});
    state.library().setRecordingURLByDisplay({{doomed, audio}});
    state.library().save();
    state.library().finishSavingLibrary();

    // Another recording's run: three chunks to embed, then the save of both
    // files. The delete comes once its embedding is done and its entries
    // are in, so that it falls inside the save.
    std::vector<TranscriptTurn> turns;
    for (int i = 0; i < 6; ++i)
        turns.push_back({Uuid::random(), "Speaker 1", 0, TranscriptTurn::timestampFor(i), double(i), chunkText(size_t(i)), false});
    const fs::file_time_type chunksBefore = modified(support / "chunks.json");
    state.knowledge().indexRecordingForRAG({Uuid::random(), "New meeting", date, turns});
    while (embedder->encoded < 3)
        std::this_thread::yield();
    const auto embedded = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto deleteStart = Clock::now();
    state.library().deleteRecording(doomed);
    const double deleteBlocked = secondsSince(deleteStart);
    const auto withdrawStart = Clock::now();
    index.gate->withdraw(Uuid::random());
    const double withdrawBlocked = secondsSince(withdrawStart);
    const double deleteAt = std::chrono::duration<double>(deleteStart - embedded).count();

    // The run's save ends when chunks.json changes first; the removal's when
    // it changes again.
    std::optional<double> runSaved;
    std::optional<double> removalSaved;
    fs::file_time_type last = chunksBefore;
    while (!removalSaved) {
        QCoreApplication::processEvents();
        const auto now = modified(support / "chunks.json");
        if (now != last) {
            last = now;
            (runSaved ? removalSaved : runSaved) = std::chrono::duration<double>(Clock::now() - embedded).count();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.waitForBackgroundWork(std::chrono::minutes(5));

    std::printf("the run's save of both files ended %.2f s after its embedding; the delete came at %.2f s\n", *runSaved,
        deleteAt);
    std::printf("GUI thread blocked: deleteRecording %.3f ms, a further withdraw %.3f ms%s\n", milliseconds(deleteBlocked),
        milliseconds(withdrawBlocked), deleteAt < *runSaved ? "" : " (the delete missed the save: the figures say nothing)");
    std::printf("the removal's save ended %.2f s after the embedding; the deleted recording is %s the index files\n",
        *removalSaved, VectorStore(support / "vectors.bin").count() == recordings * perRecording - perRecording + 3
            ? "gone from" : "still in");
    std::printf("load average: %s\n", ::bench::loadAverage().c_str());
    return 0;
}
