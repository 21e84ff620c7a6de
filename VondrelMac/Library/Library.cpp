#include "VondrelMac/Library/Library.h"

#include "Platform/Concurrency/Clock.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Library/LibraryFile.h"

#include <cstdio>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

constexpr auto kScheduledSaveDelay = std::chrono::seconds(2);

// Diagnostic lines of the program go to standard output, as its users expect them there.
void printLine(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

Library::Library(
    std::function<fs::path()> recordingsFolder, std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent)
    , recordingsFolder_(std::move(recordingsFolder))
    , clock_(std::move(clock))
{
    contents_.personalDictionary.emplace();
    contents_.learnedSpeakers.emplace();
    contents_.recipes.emplace();
    contents_.speakerConfidence.emplace();
    contents_.folders.emplace();
    contents_.folderAssignments.emplace();
}

Library::~Library()
{
    delayTask_.cancel();
    delayTask_.join();
    if (savePending_)
        save();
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
    const fs::path folder = recordingsFolder_();
    // A folder whose library this one does not mirror is read, not overwritten.
    if (follow(folder))
        return;

    try {
        const fs::path file = LibraryFile::location(folder);
        std::error_code ec;
        if (unreadableFile_ == file && fs::exists(file, ec)) {
            const fs::path kept = LibraryFile::setAside(folder, clock_->wallNow());
            printLine("[Vondrel] Kept the unreadable library file as " + kept.string());
        }
        unreadableFile_.reset();
        LibraryFile::write(folder, contents_);
    } catch (const std::exception& error) {
        reportSaveFailure(error.what());
        return;
    }
    mirroredFolder_ = folder;
    if (saveError_) {
        saveError_.reset();
        emit saveErrorChanged();
    }
    emit saved();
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
    const fs::path folder = recordingsFolder_();
    mirroredFolder_ = folder;
    std::optional<LibraryContents> read;
    try {
        read = LibraryFile::read(folder);
    } catch (const LibraryFileError& error) {
        printLine(std::string("[Vondrel] Load failed: ") + error.what());
        unreadableFile_ = LibraryFile::location(folder);
        emit alert("Vondrel couldn't read its library file (" + unreadableFile_->string() + "): " + error.what()
            + ". The file is kept: it is renamed to " + LibraryFile::fileName
            + ".unreadable-<date> before the library is next saved.");
        return;
    }
    if (!read)
        return;
    unreadableFile_.reset();
    replace(std::move(*read));
    emit loaded();
}

template <typename Value>
void Library::replacePart(Value& part, Value read, Part name)
{
    if (part == read)
        return;
    part = std::move(read);
    emit partReplaced(name);
}

void Library::replace(LibraryContents read)
{
    replacePart(contents_.recordings, std::move(read.recordings), Part::recordings);
    replacePart(contents_.recordingURLs, std::move(read.recordingURLs), Part::recordingURLs);
    replacePart(contents_.notes, std::move(read.notes), Part::notes);
    replacePart(contents_.transcripts, std::move(read.transcripts), Part::transcripts);
    replacePart(contents_.speakerNames, std::move(read.speakerNames), Part::speakerNames);
    // The optional parts a file lacks keep what the library holds.
    const auto replaceIfRead = [this](auto& part, auto& value, Part name) {
        if (value)
            replacePart(part, std::move(value), name);
    };
    replaceIfRead(contents_.personalDictionary, read.personalDictionary, Part::personalDictionary);
    replaceIfRead(contents_.learnedSpeakers, read.learnedSpeakers, Part::learnedSpeakers);
    replaceIfRead(contents_.recipes, read.recipes, Part::recipes);
    replaceIfRead(contents_.speakerConfidence, read.speakerConfidence, Part::speakerConfidence);
    replaceIfRead(contents_.folders, read.folders, Part::folders);
    replaceIfRead(contents_.folderAssignments, read.folderAssignments, Part::folderAssignments);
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
