#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelMac/Import/BatchItem.h"
#include "VondrelMac/Records/QueuedImport.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace vondrel {

// A folder import's queue and the run that works through it, one file after
// another: copy into the recordings folder, list, transcribe, notes. The
// queue and the run bookkeeping belong to the GUI thread; a run itself works
// off it (run() blocks) and touches them only through the GUI thread.
//
// A run owns the queue from start() until the next start(), replaceQueue()
// or clearQueue(); a run that lost it, or was cancelled, stops at its next
// check and never again changes the queue or the processing flag. Checks are
// made before each file and when a transcription returns; a cancelled run
// marks the file it was transcribing "Cancelled" then, so the queue still
// finishes.
//
// The files not finished yet (unfinished()) are kept with the library, so
// that a quit or a kill leaves them to the next start, which goes on with
// them (resumeQueue()); a file listed already is taken up again from its
// entry, never copied twice.
class BatchImport {
public:
    // What a run does with each file; the application state provides it.
    class Steps {
    public:
        virtual ~Steps() = default;
        // GUI thread.
        virtual std::filesystem::path recordingsFolder() = 0;
        virtual std::chrono::system_clock::time_point now() = 0;
        // The listed recordings' audio files with their titles: a file
        // holding the same bytes as one of them is not imported again.
        virtual std::vector<std::pair<std::filesystem::path, std::string>> listedAudio() { return {}; }
        // Lists the copy as a new library entry under `id` and saves; must
        // not change the selection.
        virtual void listEntry(const platform::Uuid& id, const std::filesystem::path& copy, const std::string& fileName) = 0;
        // The listed entry of a file taken up again: its audio and whether
        // it still awaits its transcript; none when it is no longer listed.
        struct Listed {
            std::filesystem::path file;
            bool awaitsTranscription = true;
        };
        virtual std::optional<Listed> listed(const platform::Uuid&) { return std::nullopt; }
        // Off the GUI thread: copies a file's bytes (tests hold it).
        virtual void copyFile(const std::filesystem::path& from, const std::filesystem::path& to)
        {
            std::filesystem::copy_file(from, to);
        }
        virtual void save() = 0;
        virtual bool hasUsableTranscript(const platform::Uuid& recordingID) = 0;
        // The entry's final preview and date once its file is done: whether
        // its transcript is usable, and why it has no notes (none when they
        // were stored).
        virtual void finishEntry(
            const platform::Uuid& recordingID, bool usable, const std::optional<std::string>& whyNoNotes) = 0;
        // Off the GUI thread; both block until done and report their own failures.
        virtual void transcribe(const platform::Uuid& recordingID, const std::filesystem::path& copy) = 0;
        // None when the notes were stored, else why not.
        virtual std::optional<std::string> generateNotes(const platform::Uuid& recordingID) = 0;
    };

    using RunID = uint64_t;

    // GUI thread. `queueChanged` runs after every change of the queue,
    // `processingChanged` with the new value of the processing flag.
    BatchImport(std::function<void()> queueChanged, std::function<void(bool)> processingChanged);

    const std::vector<BatchItem>& queue() const { return queue_; }
    // Every item done or in error; false for an empty queue.
    bool isFinished() const;

    // One pending item per file, in the order given.
    void replaceQueue(const std::vector<std::filesystem::path>& files);
    // The same for the files a run cut short left, each with its entry if
    // it was listed.
    void resumeQueue(const std::vector<QueuedImport>& files);
    // The files of the queue not done or in error, with their entries once
    // listed; none once the queue was cancelled.
    std::vector<QueuedImport> unfinished() const;
    // Whether an unfinished file of the queue is listed as this entry.
    bool holdsUnfinished(const platform::Uuid& recordingID) const;
    // Empties the queue; a run still going loses it and processing ends.
    void clearQueue();

    // The next run, which owns the queue from now on; the previous one is
    // cancelled. Processing turns on. Hand the id to run() in background work.
    RunID start();
    // Cancels the owning run, turns processing off and marks every pending
    // item "Cancelled".
    void cancel();

    // The run's work over the queue as it was at its start; blocks. `context`
    // is the GUI-thread object its steps hop through (the run ends with
    // CancellationError when it goes).
    void run(RunID run, Steps& steps, QObject* context);

private:
    // The panel's tests put the queue in states a run passes through.
    friend class BatchTestSupport;

    bool owns(RunID run) const { return run == owner_; }
    bool isCancelled(RunID run) const { return !owns(run) || ownerCancelled_; }
    // Changes the item at `index` for its run only.
    void update(RunID run, size_t index, const std::function<void(BatchItem&)>& change);
    void fail(RunID run, size_t index, const std::string& message);

    std::function<void()> queueChanged_;
    std::function<void(bool)> processingChanged_;
    std::vector<BatchItem> queue_;
    RunID lastRun_ = 0;
    // The run the queue belongs to; 0: none.
    RunID owner_ = 0;
    bool ownerCancelled_ = false;
};

} // namespace vondrel
