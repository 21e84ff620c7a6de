#include "VondrelMac/Library/Library.h"

#include "Platform/Concurrency/Clock.h"
#include "VondrelCore/Support/PrintLine.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Library/LoadedWithEdits.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

constexpr auto kScheduledSaveDelay = std::chrono::seconds(2);

} // namespace

Library::Library(std::function<fs::path()> recordingsFolder, std::shared_ptr<platform::Clock> clock,
    LibraryWriter::FileWrite write, LibraryFile::Reader read, QObject* parent)
    : QObject(parent)
    , recordingsFolder_(std::move(recordingsFolder))
    , clock_(std::move(clock))
    , read_(std::move(read))
    , writer_(
          [this](LibraryWriter::Outcome outcome) {
              {
                  std::lock_guard lock(outcomesMutex_);
                  outcomes_.push_back(std::move(outcome));
              }
              runOnMainThread(this, [this] { announceOutcomes(); });
          },
          std::move(write))
{
    LibraryContents contents;
    contents.personalDictionary.emplace();
    contents.learnedSpeakers.emplace();
    contents.recipes.emplace();
    contents.speakerConfidence.emplace();
    contents.folders.emplace();
    contents.folderAssignments.emplace();
    contents.queuedImports.emplace();
    contents.speakerVoices.emplace();
    parts_ = LibrarySnapshot::of(std::move(contents));
    madeWith_ = parts_;
}

Library::~Library()
{
    awaitingSubmission_.clear();
    awaitingOutcome_.clear();
    // A load under way ends unannounced (what hears of it is going), so that
    // a save asked for meanwhile writes the edits with what it read.
    loadTask_.join();
    if (loading_) {
        const QSignalBlocker quiet(this);
        finishLoading();
    }
    delayTask_.cancel();
    delayTask_.join();
    if (savePending_)
        save();
    finishSaving();
}

void Library::finishSaving()
{
    writer_.waitUntilIdle();
    announceOutcomes();
}

void Library::announceOutcomes()
{
    for (;;) {
        LibraryWriter::Outcome outcome;
        {
            std::lock_guard lock(outcomesMutex_);
            if (outcomes_.empty())
                return;
            outcome = std::move(outcomes_.front());
            outcomes_.pop_front();
        }
        if (outcome.setAsideAs)
            printLine("[Vondrel] Kept the unreadable library file as " + outcome.setAsideAs->string());
        if (outcome.setAsideStillDue && !unreadableFile_)
            unreadableFile_ = LibraryFile::location(outcome.folder);
        // Each save a snapshot stood for is announced, as if written alone.
        for (int save = 0; save < outcome.saves; ++save) {
            if (outcome.error) {
                reportSaveFailure(*outcome.error);
            } else {
                if (saveError_) {
                    saveError_.reset();
                    emit saveErrorChanged();
                }
                emit saved();
            }
            auto [first, last] = awaitingOutcome_.equal_range(++announcedSaves_);
            std::vector<SaveOutcome> continuations;
            for (auto it = first; it != last; ++it)
                continuations.push_back(std::move(it->second));
            awaitingOutcome_.erase(first, last);
            for (auto& then : continuations)
                then(outcome.error);
        }
    }
}

bool Library::followRecordingsFolder()
{
    return follow(recordingsFolder_());
}

bool Library::follow(const fs::path& folder)
{
    if (mirroredFolder_ == folder)
        return false;
    std::error_code ec;
    if (!fs::exists(LibraryFile::location(folder), ec)) {
        mirroredFolder_ = folder;
        return false;
    }
    load();
    return !unreadableFile_;
}

void Library::save()
{
    // What is in memory before the file is read must not replace it.
    if (loading_) {
        saveAfterLoading_ = true;
        return;
    }
    const fs::path folder = recordingsFolder_();
    // Nothing read or written yet (the start has not loaded): the library
    // the folder holds is read first, off this thread as the start reads a
    // large one, and what was made here is laid over it and then written.
    std::error_code ec;
    if (!mirroredFolder_ && fs::exists(LibraryFile::location(folder), ec)) {
        beginLoading(folder, std::exchange(madeWith_, {}));
        saveAfterLoading_ = true;
        return;
    }
    // A folder whose library this one does not mirror is read, not overwritten.
    if (follow(folder))
        return;

    dropOrphanEntries();
    const bool setAsideFirst = unreadableFile_ == LibraryFile::location(folder);
    unreadableFile_.reset();
    // The snapshot shares the parts: nothing is copied or encoded here.
    writer_.submit({folder, parts_, setAsideFirst, clock_->wallNow()});
    mirroredFolder_ = folder;
    ++submittedSaves_;
    for (auto& then : std::exchange(awaitingSubmission_, {}))
        awaitingOutcome_.emplace(submittedSaves_, std::move(then));
}

void Library::saveThen(SaveOutcome then)
{
    awaitingSubmission_.push_back(std::move(then));
    save();
    // A save waiting for the load keeps its continuations for later.
    if (loading_ || awaitingSubmission_.empty())
        return;
    // The folder's library was read instead: nothing was written.
    for (auto& unsaved : std::exchange(awaitingSubmission_, {}))
        runOnMainThread(this, [unsaved = std::move(unsaved), folder = recordingsFolder_()] {
            unsaved("The library in " + folder.string() + " was read instead of saved over.");
        });
}

void Library::reportSaveFailure(const std::string& description)
{
    printLine("[Vondrel] Save failed: " + description);
    const bool firstOfARun = !saveError_;
    saveError_ = description;
    emit saveErrorChanged();
    if (firstOfARun)
        emit alert("Your library could not be saved: " + description
            + ". Vondrel keeps it in memory and saves it again with your next change.");
}

void Library::load()
{
    if (loading_)
        return;
    const fs::path folder = recordingsFolder_();
    mirroredFolder_ = folder;
    // What the last saves wrote is what is read, not the file before them.
    writer_.waitUntilIdle();
    try {
        finishLoad(folder, read_(folder), std::nullopt);
    } catch (const LibraryFileError& error) {
        finishLoad(folder, std::nullopt, std::string(error.what()));
    }
}

void Library::startLoading(uintmax_t backgroundFrom)
{
    if (loading_)
        return;
    const fs::path folder = recordingsFolder_();
    std::error_code ec;
    const uintmax_t size = fs::file_size(LibraryFile::location(folder), ec);
    if (ec || size < backgroundFrom) {
        load();
        return;
    }
    beginLoading(folder, parts_);
}

void Library::beginLoading(const fs::path& folder, LibrarySnapshot before)
{
    mirroredFolder_ = folder;
    loading_ = true;
    beforeLoading_ = std::move(before);
    backgroundRead_ = {folder, std::nullopt, std::nullopt};
    emit loadingChanged();
    // Only the worker touches backgroundRead_ until it hands it over.
    loadTask_ = platform::Task(
        [this, folder] {
            // Saves wait for the load from here on; those handed over before
            // it are in the file before it is read.
            writer_.waitUntilIdle();
            try {
                backgroundRead_.contents = read_(folder);
            } catch (const LibraryFileError& failure) {
                backgroundRead_.error = failure.what();
            }
            runOnMainThread(this, [this] { finishLoading(); });
        },
        "Library load");
}

void Library::finishLoading()
{
    loading_ = false;
    auto [folder, read, error] = std::exchange(backgroundRead_, {});
    if (read)
        layEditsOver(*read, beforeLoading_, parts_);
    // Held no longer, so that an edit changes a part in place again.
    beforeLoading_ = {};
    finishLoad(folder, std::move(read), error);
    emit loadingChanged();
    if (std::exchange(saveAfterLoading_, false))
        save();
}

void Library::finishLoad(const fs::path& folder, std::optional<LibraryContents> read,
    const std::optional<std::string>& error)
{
    if (error) {
        printLine("[Vondrel] Load failed: " + *error);
        unreadableFile_ = LibraryFile::location(folder);
        emit alert("Vondrel couldn't read its library file (" + unreadableFile_->string() + "): " + *error
            + ". The file is kept: it is renamed to " + LibraryFile::fileName
            + ".unreadable-<date> before the library is next saved.");
        return;
    }
    if (!read)
        return;
    unreadableFile_.reset();
    replace(std::move(*read));
    dropOrphanEntries();
    emit loaded();
}

template <typename Value>
void Library::replacePart(LibrarySnapshot::Shared<Value> LibrarySnapshot::*part, Value read, Part name)
{
    if (set(part, std::move(read)))
        emit partReplaced(name);
}

void Library::replace(LibraryContents read)
{
    using S = LibrarySnapshot;
    replacePart(&S::recordings, std::move(read.recordings), Part::recordings);
    replacePart(&S::recordingURLs, std::move(read.recordingURLs), Part::recordingURLs);
    replacePart(&S::notes, std::move(read.notes), Part::notes);
    // Files written before transcripts kept only turns with text may hold
    // empty ones; they go here, and with the next save from the file.
    dropTurnsWithoutText(read.transcripts);
    replacePart(&S::transcripts, std::move(read.transcripts), Part::transcripts);
    replacePart(&S::speakerNames, std::move(read.speakerNames), Part::speakerNames);
    // The optional parts a file lacks keep what the library holds.
    const auto replaceIfRead = [this](auto part, auto& value, Part name) {
        if (value)
            replacePart(part, std::move(*value), name);
    };
    replaceIfRead(&S::personalDictionary, read.personalDictionary, Part::personalDictionary);
    replaceIfRead(&S::learnedSpeakers, read.learnedSpeakers, Part::learnedSpeakers);
    replaceIfRead(&S::recipes, read.recipes, Part::recipes);
    replaceIfRead(&S::speakerConfidence, read.speakerConfidence, Part::speakerConfidence);
    replaceIfRead(&S::folders, read.folders, Part::folders);
    replaceIfRead(&S::folderAssignments, read.folderAssignments, Part::folderAssignments);
    // Written only while a folder import is unfinished: a file without it
    // leaves nothing to import.
    replacePart(&S::queuedImports, read.queuedImports.value_or(std::vector<QueuedImport>{}), Part::queuedImports);
    // Written only when some speaker has a voice: a file without it has none.
    replacePart(&S::speakerVoices, read.speakerVoices.value_or(LibraryContents::SpeakerVoices{}), Part::speakerVoices);
}

template <typename Value>
void Library::dropOrphanEntries(
    LibrarySnapshot::Shared<std::map<platform::Uuid, Value>> LibrarySnapshot::*part, Part name, const std::set<platform::Uuid>& listed)
{
    const auto& current = parts_.*part;
    const auto orphan = [&](const auto& entry) { return !listed.contains(entry.first); };
    // Looked for first: a part without orphans stays shared with the last snapshot.
    if (!current || std::none_of(current->begin(), current->end(), orphan))
        return;
    auto kept = *current;
    std::erase_if(kept, orphan);
    replacePart(part, std::move(kept), name);
}

void Library::dropOrphanEntries()
{
    std::set<platform::Uuid> listed;
    for (const auto& recording : *parts_.recordings)
        listed.insert(recording.id);
    using S = LibrarySnapshot;
    dropOrphanEntries(&S::recordingURLs, Part::recordingURLs, listed);
    dropOrphanEntries(&S::notes, Part::notes, listed);
    dropOrphanEntries(&S::transcripts, Part::transcripts, listed);
    dropOrphanEntries(&S::speakerNames, Part::speakerNames, listed);
    dropOrphanEntries(&S::speakerConfidence, Part::speakerConfidence, listed);
    dropOrphanEntries(&S::folderAssignments, Part::folderAssignments, listed);
    dropOrphanEntries(&S::speakerVoices, Part::speakerVoices, listed);
}

void Library::scheduleSave()
{
    const uint64_t generation = ++scheduledGeneration_;
    savePending_ = true;
    // Replacing the task cancels the pending one and waits for it.
    delayTask_ = platform::Task(
        [this, clock = clock_, generation] {
            clock->sleepFor(kScheduledSaveDelay);
            runOnMainThread(this, [this, generation] {
                if (generation != scheduledGeneration_)
                    return;
                savePending_ = false;
                save();
            });
        },
        "Library save");
}

} // namespace vondrel
