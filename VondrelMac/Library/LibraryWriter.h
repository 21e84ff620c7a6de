#pragma once

#include "Platform/Concurrency/HurriedExit.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Date.h"
#include "VondrelMac/Environment/LibraryStorage.h"
#include "VondrelMac/Library/LibraryEncoder.h"
#include "VondrelMac/Library/LibrarySnapshot.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vondrel {

// Writes library snapshots to their files on one background thread, in the
// order they come. A snapshot still waiting when the next comes is replaced
// by it: the later one holds every change the earlier held. Each snapshot
// written (or failed) is reported, on the writer's thread. A hurried exit
// of the process (platform::exitInAHurry) waits until the snapshot being
// written and the one waiting are in the file; nothing is written after.
class LibraryWriter {
public:
    struct Job {
        std::filesystem::path folder;
        LibrarySnapshot snapshot;
        // An unreadable library file in the folder is moved aside first.
        bool setAsideFirst = false;
        platform::Date now;
        // How many saves the snapshot stands for: the ones it replaced too.
        int saves = 1;
    };
    struct Outcome {
        std::filesystem::path folder;
        // Why the save failed; none when it succeeded.
        std::optional<std::string> error;
        // Where the unreadable file went.
        std::optional<std::filesystem::path> setAsideAs;
        // The unreadable file is still in the way (moving it failed).
        bool setAsideStillDue = false;
        int saves = 1;
    };
    // What puts a snapshot into the folder's library file (tests slow it
    // down or make it fail); throws what writeFile throws.
    using FileWrite = LibraryStorage::FileWrite;

    // Creates the folder and replaces its library file; the default FileWrite.
    static void writeFile(LibraryEncoder& encoder, const LibrarySnapshot& snapshot, const std::filesystem::path& folder);

    explicit LibraryWriter(std::function<void(Outcome)> report, FileWrite write = writeFile);
    // Writes what is still waiting, then stops.
    ~LibraryWriter();
    LibraryWriter(const LibraryWriter&) = delete;
    LibraryWriter& operator=(const LibraryWriter&) = delete;

    void submit(Job job);
    // Returns once every submitted snapshot is written or failed and reported.
    void waitUntilIdle();
    // As waitUntilIdle(), and what is submitted from then on is dropped: the
    // process is about to end, and a write it would cut off must not begin.
    void finishForExit();

private:
    void run();
    Outcome perform(const Job& job);

    std::function<void(Outcome)> report_;
    FileWrite write_;
    LibraryEncoder encoder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> waiting_;
    bool busy_ = false;
    bool stopping_ = false;
    bool exiting_ = false;
    platform::Task thread_;
    // Last: gone before the thread and the state it waits on.
    platform::FinishBeforeHurriedExit hurriedExit_{[this] { finishForExit(); }};
};

} // namespace vondrel
