// Saves and loads generated libraries of 30-minute meetings (350 transcript
// turns of about 15 words, typed notes) and prints, per size: the time a save
// blocks the GUI thread, the background save's wall time against a plain
// write and fsync of the same bytes, a full LibraryFile::write and its encode
// alone, a save after editing one meeting's notes, the load against a plain
// read plus a simdjson DOM parse, and the peak memory of save and load. Run it pinned to quiet
// cores (taskset) and with the temporary folder on a real disk.
//
//   library_benchmark [meetings...]      (default: 100 500 2000)

#include "Platform/Concurrency/Clock.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "VondrelMac/Library/Library.h"
#include "VondrelMac/Library/LibraryEncoder.h"
#include "VondrelMac/Library/LibraryFile.h"

#include "../Support/PeakMemory.h"
#include "GeneratedLibrary.h"

#include <QCoreApplication>

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

using namespace vondrel;
using platform::Uuid;
using vondrel::bench::resetPeakMemory;
using vondrel::bench::statusBytes;
namespace fs = std::filesystem;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Memory above the resident size before `work`, in bytes: at its peak, and
// where `work` calls the function it is given (what its result holds).
struct Memory {
    long peak = 0;
    long held = 0;
};

template <typename Work>
Memory memoryOf(Work&& work)
{
    // Memory freed before must not count as the work's own.
    ::malloc_trim(0);
    const long before = statusBytes("VmRSS:");
    resetPeakMemory();
    // The kernel updates the peak lazily; sampling the resident size as well
    // catches a peak it has not recorded yet.
    std::atomic<bool> done = false;
    std::atomic<long> sampled = 0;
    std::thread sampler([&] {
        while (!done) {
            sampled = std::max(sampled.load(), statusBytes("VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Memory memory;
    work([&] { memory.held = statusBytes("VmRSS:") - before; });
    done = true;
    sampler.join();
    memory.peak = std::max(statusBytes("VmHWM:"), sampled.load()) - before;
    return memory;
}

// What the disk alone costs for `bytes`: write, fsync and rename of a new file.
double plainWrite(const fs::path& folder, const std::string& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    const fs::path temporary = folder / "plain.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    fs::rename(temporary, folder / "plain.json");
    return secondsSince(start);
}

double plainReadAndParse(const fs::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    simdjson::dom::parser parser;
    const simdjson::padded_string text = simdjson::padded_string::load(file.string());
    const simdjson::dom::element root = parser.parse(text);
    if (!root.is_object())
        std::abort();
    return secondsSince(start);
}

void run(int meetings)
{
    const platform::TemporaryFolder folder("vondrel-library-bench-");
    Library library([&folder] { return folder.path(); }, platform::Clock::system());
    {
        LibraryContents generated = bench::generatedLibrary(meetings, folder.path());
        library.set(&LibrarySnapshot::recordings, std::move(generated.recordings));
        library.set(&LibrarySnapshot::recordingURLs, std::move(generated.recordingURLs));
        library.set(&LibrarySnapshot::notes, std::move(generated.notes));
        library.set(&LibrarySnapshot::transcripts, std::move(generated.transcripts));
        library.set(&LibrarySnapshot::speakerNames, std::move(generated.speakerNames));
        library.set(&LibrarySnapshot::speakerConfidence, std::move(*generated.speakerConfidence));
    }
    // The first save writes everything: nothing is kept yet.
    double block = 0;
    double save = 0;
    const long savePeak = memoryOf([&](auto) {
        const auto start = std::chrono::steady_clock::now();
        library.save();
        block = secondsSince(start);
        library.finishSaving();
        save = secondsSince(start);
    }).peak;
    const auto fileSize = static_cast<double>(fs::file_size(LibraryFile::location(folder.path())));
    const std::string bytes = platform::readFile(LibraryFile::location(folder.path()));
    const double disk = plainWrite(folder.path(), bytes);

    // A full encode and write through the file's own function.
    LibraryContents contents = library.contents();
    auto start = std::chrono::steady_clock::now();
    LibraryFile::write(folder.path(), contents);
    const double fileWrite = secondsSince(start);
    // The same encode with no disk: the processor's share of a full save.
    start = std::chrono::steady_clock::now();
    size_t encoded = 0;
    LibraryEncoder().write(LibrarySnapshot::viewing(contents), folder.path(),
        [&encoded](std::string_view piece) { encoded += piece.size(); });
    const double encodeOnly = secondsSince(start);
    contents = {};

    // One meeting's notes edited, as the program does (a new notes part),
    // then saved; several times, for the spread of the GUI thread's share.
    std::vector<double> blocks;
    double edit = 0;
    double editedSave = 0;
    for (int round = 0; round < 15; ++round) {
        auto notes = *library.parts().notes;
        std::next(notes.begin(), round)->second.typed += " One more line.";
        start = std::chrono::steady_clock::now();
        library.set(&LibrarySnapshot::notes, std::move(notes));
        edit = std::max(edit, secondsSince(start));
        start = std::chrono::steady_clock::now();
        library.save();
        blocks.push_back(secondsSince(start));
        library.finishSaving();
        editedSave += secondsSince(start) / 15;
    }
    std::sort(blocks.begin(), blocks.end());
    const double editedBlock = blocks[blocks.size() / 2];
    const double editedBlockMax = blocks.back();

    double load = 0;
    const Memory loadMemory = memoryOf([&](auto held) {
        start = std::chrono::steady_clock::now();
        auto read = LibraryFile::read(folder.path());
        load = secondsSince(start);
        held();
    });
    const double parse = plainReadAndParse(LibraryFile::location(folder.path()));

    // The program's load: the GUI thread only starts it and takes the result.
    Library loading([&folder] { return folder.path(); }, platform::Clock::system());
    start = std::chrono::steady_clock::now();
    loading.startLoading();
    const double loadBlock = secondsSince(start);
    double applyBlock = 0;
    QObject::connect(&loading, &Library::loadingChanged, [&] {
        if (!loading.isLoading())
            applyBlock = secondsSince(start);
    });
    while (loading.isLoading()) {
        start = std::chrono::steady_clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    const double mb = fileSize / 1e6;
    std::printf("%5d meetings, %6.1f MB file\n", meetings, mb);
    std::printf("  save: blocks %.2f ms, wall %.3f s (%.0f MB/s), write+fsync %.3f s, ratio %.1fx\n", block * 1e3,
        save, mb / save, disk, save / disk);
    std::printf("  LibraryFile::write (full encode, fsync, rename): %.3f s (%.0f MB/s); the encode alone %.3f s (%.0f MB/s)\n",
        fileWrite, mb / fileWrite, encodeOnly, encoded / 1e6 / encodeOnly);
    std::printf("  save after one notes edit: blocks %.2f ms median, %.2f ms at most (replacing the notes part at most "
                "%.1f ms), wall %.3f s (full save %.3f s)\n",
        editedBlock * 1e3, editedBlockMax * 1e3, edit * 1e3, editedSave, save);
    std::printf("  load: %.3f s, read+simdjson DOM %.3f s, ratio %.1fx; GUI thread blocks %.2f ms to start it, "
                "%.1f ms to take the result\n",
        load, parse, load / parse, loadBlock * 1e3, applyBlock * 1e3);
    std::printf("  peak memory above resident: save %.0f MB (%.2fx file), load %.0f MB (%.2fx file; resident "
                "once read, the library and the allocator's slack: %.0f MB, %.2fx)\n",
        savePeak / 1e6, savePeak / fileSize, loadMemory.peak / 1e6, loadMemory.peak / fileSize, loadMemory.held / 1e6,
        loadMemory.held / fileSize);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100, 500, 2000};
    for (int meetings : sizes)
        run(meetings);
}
