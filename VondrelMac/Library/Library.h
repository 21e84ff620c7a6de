#pragma once

#include "Platform/Concurrency/Task.h"
#include "VondrelMac/Records/LibraryContents.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Library/LibrarySnapshot.h"
#include "VondrelMac/Library/LibraryWriter.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class Clock;
}

namespace vondrel {

// The user's library in memory and its file in the recordings folder. Owns
// the contents, writes them (soon, or once after a burst of edits), keeps
// an unreadable file from being overwritten and remembers why the last save
// failed. Lives on the GUI thread; its signals are emitted there.
//
// The contents are immutable parts that an edit replaces, so that a save
// hands a writer thread a snapshot that shares them: the GUI thread never
// encodes or writes. Saves are written in order; one still waiting when the
// next comes is covered by it.
class Library : public QObject {
    Q_OBJECT

public:
    // The parts of the contents, as announced when a load replaces them.
    enum class Part {
        recordings,
        recordingURLs,
        notes,
        transcripts,
        speakerNames,
        personalDictionary,
        learnedSpeakers,
        recipes,
        speakerConfidence,
        folders,
        folderAssignments,
        queuedImports,
        speakerVoices,
    };

    // `recordingsFolder` says where the library file belongs; it is asked
    // afresh at every load and save, so that a changed folder is noticed.
    // `write` puts a snapshot into the file (tests slow it down); `read`
    // reads the file (tests hold a load).
    Library(std::function<std::filesystem::path()> recordingsFolder, std::shared_ptr<platform::Clock> clock,
        LibraryWriter::FileWrite write = LibraryWriter::writeFile, LibraryFile::Reader read = LibraryFile::read,
        QObject* parent = nullptr);
    // Runs a scheduled save that has not run yet and waits for the last save,
    // so that the last edits before the program ends are kept. A load still
    // under way is waited for and ends first, without announcements, so that
    // those edits are saved with what it read.
    ~Library() override;

    // Every optional part is present (empty until set or loaded), so a save
    // writes each of them.
    const LibrarySnapshot& parts() const { return parts_; }
    // A copy of all the parts.
    const LibraryContents contents() const { return parts_.contents(); }
    // Raised by every change of the contents, an entry changed in place
    // too: what is made from the contents is made again when it differs.
    uint64_t revision() const { return revision_; }
    // Replaces a part when `value` differs from it; true when it did. Whoever
    // edits announces the change and saves.
    template <typename Value>
    bool set(LibrarySnapshot::Shared<Value> LibrarySnapshot::*part, Value value)
    {
        auto& current = parts_.*part;
        if (current && *current == value)
            return false;
        // Not a const object: changeEntry() may change it while unshared.
        current = std::make_shared<Value>(std::move(value));
        ++revision_;
        return true;
    }
    // Changes the entry of `key` in a per-recording part (made when missing)
    // through `change`; true when it changed. Only that entry is copied and
    // compared, so an edit costs the same in any library: the part is
    // changed where it is while no save holds it, else a copy is made.
    template <typename Value, typename Change>
    bool changeEntry(LibrarySnapshot::Shared<std::map<platform::Uuid, Value>> LibrarySnapshot::*part,
        const platform::Uuid& key, Change&& change)
    {
        using Map = std::map<platform::Uuid, Value>;
        auto& current = parts_.*part;
        const Value* old = nullptr;
        if (current)
            if (const auto found = current->find(key); found != current->end())
                old = &found->second;
        Value value = old ? *old : Value{};
        change(value);
        if (old && *old == value)
            return false;
        // Snapshots are copied on this thread only and a writer only lets
        // go of its copy, so a count of one stays one; the fence orders the
        // writer's last reads before these writes. (A viewed part counts 0.)
        if (current.use_count() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            const_cast<Map&>(*current)[key] = std::move(value);
        } else {
            auto copy = current ? std::make_shared<Map>(*current) : std::make_shared<Map>();
            (*copy)[key] = std::move(value);
            current = std::move(copy);
        }
        ++revision_;
        return true;
    }

    // Has the contents written to the library file of the recordings folder
    // and returns at once. A folder holding a library file this library does
    // not mirror yet is read instead (followRecordingsFolder()); while no
    // file has been read or written yet, it is loaded as startLoading() loads
    // a large one, with everything edited so far laid over what it holds,
    // and the save writes both once the load ends. An unreadable file found
    // by the last load is set aside first. When the write is done, saved()
    // is emitted; a failure is printed, kept in saveError() and, for the
    // first of a run of failures, alerted; the next save retries. Map
    // entries of recordings no longer listed are dropped first, in memory
    // too.
    void save();
    // How a save ended: none when written, otherwise why not.
    using SaveOutcome = std::function<void(std::optional<std::string> error)>;
    // As save(), and `then` runs on the GUI thread once that save is written
    // or has failed (after the save's own announcements), without waiting
    // here. A save that waits for a load runs `then` when it is made after
    // the load; one that reads a library found in the folder instead of
    // writing counts as failed. A save still unfinished when the library
    // goes drops `then`, as what it would touch may be gone.
    void saveThen(SaveOutcome then);
    // Waits until every save asked for is written or failed, and announces
    // the outcomes.
    void finishSaving();
    // Replaces the contents with the library file's (the optional parts the
    // file lacks stay as they are), without map entries of recordings the
    // file does not list. No file changes nothing; an unreadable
    // one changes nothing, is alerted and is set aside before the next save.
    // The file is read once the saves already asked for are in it.
    void load();
    // As load(), but a file of `backgroundFrom` bytes or more is read and
    // decoded on a worker thread while isLoading() holds; saves asked for
    // meanwhile wait for it, so the file is never replaced by what was in
    // memory before it was read. What is edited meanwhile (an entry listed,
    // renamed or removed, a folder, a term) is laid over what the file holds
    // (layEditsOver) rather than replaced by it.
    void startLoading(uintmax_t backgroundFrom = kBackgroundLoadSize);
    bool isLoading() const { return loading_; }

    // Files this large are loaded off the GUI thread.
    static constexpr uintmax_t kBackgroundLoadSize = 4 * 1024 * 1024;
    // Saves 2 seconds (of the clock) after the last of a burst of calls;
    // saves in between neither cancel nor replace the pending one.
    void scheduleSave();
    // Mirrors the recordings folder as it is set now: a folder holding a
    // library file not mirrored yet is loaded. True when a file was read.
    bool followRecordingsFolder();

    // Why the last save failed; none after a successful save.
    const std::optional<std::string>& saveError() const { return saveError_; }

signals:
    // A load, or the pruning before a save, replaced this part with a
    // different value.
    void partReplaced(vondrel::Library::Part part);
    // A load replaced the contents (after its partReplaced signals).
    void loaded();
    void saved();
    void saveErrorChanged();
    void loadingChanged();
    // Something about the library the user has to be told.
    void alert(const std::string& message);

private:
    bool follow(const std::filesystem::path& folder);
    void replace(LibraryContents read);
    // Drops the entries of the per-recording maps whose recording is not
    // listed, so that nothing of a deleted recording stays in the file.
    void dropOrphanEntries();
    template <typename Value>
    void dropOrphanEntries(LibrarySnapshot::Shared<std::map<platform::Uuid, Value>> LibrarySnapshot::*part, Part name,
        const std::set<platform::Uuid>& listed);
    template <typename Value>
    void replacePart(LibrarySnapshot::Shared<Value> LibrarySnapshot::*part, Value read, Part name);
    void reportSaveFailure(const std::string& description);
    void announceOutcomes();
    // What load() does with the file's contents or the reason it was unreadable.
    void finishLoad(const std::filesystem::path& folder, std::optional<LibraryContents> read,
        const std::optional<std::string>& error);
    // Reads the folder's file on a worker; what changed since `before` is
    // kept over what it reads.
    void beginLoading(const std::filesystem::path& folder, LibrarySnapshot before);
    // Ends a load from the worker: what it read, with the edits made meanwhile.
    void finishLoading();

    std::function<std::filesystem::path()> recordingsFolder_;
    std::shared_ptr<platform::Clock> clock_;
    LibrarySnapshot parts_;
    uint64_t revision_ = 0;
    // The contents as made: while no folder is mirrored, what differs from
    // them was edited before anything was read.
    LibrarySnapshot madeWith_;
    std::optional<std::string> saveError_;
    // The folder whose library file the contents mirror: set by the load and
    // by every save, so that a changed recordings folder is noticed.
    std::optional<std::filesystem::path> mirroredFolder_;
    // A library file that failed to load, to be set aside before it could be
    // overwritten.
    std::optional<std::filesystem::path> unreadableFile_;
    // Raised by every scheduled save; the delayed save only runs for the latest.
    uint64_t scheduledGeneration_ = 0;
    bool savePending_ = false;
    platform::Task delayTask_;
    LibraryFile::Reader read_;
    bool loading_ = false;
    bool saveAfterLoading_ = false;
    // The contents as the load from the worker began: what changed since
    // are the edits to keep.
    LibrarySnapshot beforeLoading_;
    // What the worker read, handed over when it is done.
    struct BackgroundRead {
        std::filesystem::path folder;
        std::optional<LibraryContents> contents;
        std::optional<std::string> error;
    };
    BackgroundRead backgroundRead_;
    platform::Task loadTask_;
    // What the writer reported and the GUI thread has not announced yet.
    std::mutex outcomesMutex_;
    std::deque<LibraryWriter::Outcome> outcomes_;
    // Saves handed to the writer and saves announced, counted alike, so that
    // a continuation finds the announcement of its own save.
    uint64_t submittedSaves_ = 0;
    uint64_t announcedSaves_ = 0;
    // Continuations waiting for the next save handed to the writer, and
    // those waiting for the announcement of the numbered save.
    std::vector<SaveOutcome> awaitingSubmission_;
    std::multimap<uint64_t, SaveOutcome> awaitingOutcome_;
    // Last, so that it stops before what it reports to goes.
    LibraryWriter writer_;
};

} // namespace vondrel
