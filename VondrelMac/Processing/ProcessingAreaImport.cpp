#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Import/BatchImport.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <QUrl>

#include <algorithm>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

namespace {

constexpr const char* kImportPreview = "Imported audio \u2014 transcribing\u2026";
constexpr const char* kBatchPreview = "Batch import \u2014 processing\u2026";
constexpr const char* kBatchSummarized = "Transcribed and summarized";
constexpr const char* kBatchUnusable = "Transcription produced no usable output";
const std::string kBatchNotSummarized = "Transcribed, not summarized: ";
constexpr const char* kNoSupportedFiles = "No supported audio files found. Vondrel accepts WAV, MP3, M4A, AAC, FLAC, and more.";

// The listed recordings' audio files, with their ids and titles.
struct ListedAudio {
    Uuid id;
    fs::path file;
    std::string title;
};

std::vector<ListedAudio> listedAudio(const LibraryArea& library)
{
    std::vector<ListedAudio> listed;
    for (const auto& [id, file] : library.recordingURLByDisplay())
        if (const RecordingDisplay* entry = library.recording(id))
            listed.push_back({id, file, entry->title});
    return listed;
}

// The listed recording whose audio file holds the same bytes as `file`: the
// file was imported (or recorded) before.
std::optional<ListedAudio> listedWithSameAudio(const LibraryArea& library, const fs::path& file)
{
    const auto listed = listedAudio(library);
    std::vector<fs::path> files;
    for (const auto& entry : listed)
        files.push_back(entry.file);
    const auto same = sameContentsAs(file, files);
    return same ? std::optional(listed[*same]) : std::nullopt;
}

// What an import of files already in the library says: the one file and
// the meeting it is, or how many.
std::string alreadyImportedText(const std::vector<std::pair<std::string, std::string>>& fileAndTitle)
{
    if (fileAndTitle.size() == 1)
        return "\u201C" + fileAndTitle.front().first + "\u201D is already in your library as \u201C" + fileAndTitle.front().second
            + "\u201D, so it was not imported again.";
    return std::to_string(fileAndTitle.size()) + " of the files are already in your library, so they were not imported again.";
}

// The text a failed copy or folder creation is reported with.
std::string reason(const fs::filesystem_error& error)
{
    return error.code().message();
}


// What the start says of a folder import it goes on with: how many files,
// and those it can no longer find.
std::string resumedImportText(size_t files, const std::vector<std::string>& missing)
{
    std::string text = files == 1 ? "The folder import that was cut short goes on with its last file."
                                  : "The folder import that was cut short goes on with the " + std::to_string(files)
            + " files it had not finished.";
    if (missing.size() == 1)
        text += " \u201C" + missing.front() + "\u201D is no longer where it was, so it cannot be imported.";
    else if (!missing.empty())
        text += " " + std::to_string(missing.size()) + " of them are no longer where they were, so they cannot be imported.";
    return text;
}

// Lists a copy in the recordings folder as a new entry at the top, saved.
void listImport(LibraryArea& library, const Uuid& id, const fs::path& copy, const std::string& fileName, const char* preview,
    platform::Date now)
{
    library.listAwaitingTranscription(RecordingDisplay{id, importedRecordingTitle(fileName), RecordingSource::upload,
                                          formatClockTime(now), audioFileDurationLabel(copy), preview, {}, now},
        copy);
}

// What the folder batch does with each file through the state.
class BatchSteps : public BatchImport::Steps {
public:
    BatchSteps(ProcessingArea& processing, LibraryArea& library, std::shared_ptr<platform::Clock> clock, FileCopy copy)
        : processing_(processing)
        , library_(library)
        , clock_(std::move(clock))
        , copy_(std::move(copy))
    {
    }

    fs::path recordingsFolder() override { return library_.recordingsDirectory(); }
    std::vector<std::pair<fs::path, std::string>> listedAudio() override
    {
        std::vector<std::pair<fs::path, std::string>> listed;
        for (const auto& entry : vondrel::listedAudio(library_))
            listed.emplace_back(entry.file, entry.title);
        return listed;
    }
    std::chrono::system_clock::time_point now() override { return clock_->wallNow(); }
    void listEntry(const Uuid& id, const fs::path& copy, const std::string& fileName) override
    {
        listImport(library_, id, copy, fileName, kBatchPreview, clock_->wallNow());
    }
    std::optional<Listed> listed(const Uuid& id) override
    {
        const RecordingDisplay* entry = library_.recording(id);
        const auto file = library_.recordingURLByDisplay().find(id);
        if (!entry || file == library_.recordingURLByDisplay().end())
            return std::nullopt;
        return Listed{file->second, entry->awaitsTranscription};
    }
    void copyFile(const fs::path& from, const fs::path& to) override
    {
        if (copy_)
            copy_(from, to);
        else
            BatchImport::Steps::copyFile(from, to);
    }
    void save() override { library_.save(); }
    bool hasUsableTranscript(const Uuid& id) override { return processing_.hasUsableTranscript(id); }
    void finishEntry(const Uuid& id, bool usable, const std::optional<std::string>& whyNoNotes) override
    {
        auto recordings = library_.allRecordings();
        const auto entry = std::find_if(recordings.begin(), recordings.end(), [&](const RecordingDisplay& r) { return r.id == id; });
        if (entry == recordings.end())
            return;
        entry->source = RecordingSource::upload;
        entry->date = clock_->wallNow();
        // Summarized only when notes were stored; otherwise the entry says why not.
        entry->preview = !usable ? kBatchUnusable : whyNoNotes ? kBatchNotSummarized + *whyNoNotes : kBatchSummarized;
        library_.setAllRecordings(std::move(recordings));
    }
    void transcribe(const Uuid& id, const fs::path& copy) override { processing_.transcribeRecording(id, copy); }
    std::optional<std::string> generateNotes(const Uuid& id) override { return processing_.generateNotes(id); }

private:
    ProcessingArea& processing_;
    LibraryArea& library_;
    std::shared_ptr<platform::Clock> clock_;
    FileCopy copy_;
};

} // namespace

// ---- Single files and drops ----------------------------------------------------------------

void ProcessingArea::importAudioFile()
{
    const auto files = services_.environment.openPanel->chooseAll(
        {"Import Audio Recordings", "Choose audio files to transcribe and summarize", false, true});
    // Several files are imported as a drop of them is.
    if (files.size() == 1)
        importAudioFile(files.front());
    else if (!files.empty())
        importDroppedFiles(files);
}

void ProcessingArea::importAudioFile(const fs::path& file)
{
    // The same file again opens nothing new: its meeting is selected.
    if (const auto existing = listedWithSameAudio(library_, file)) {
        library_.setActiveRecordingID(existing->id);
        services_.notice(alreadyImportedText({{file.filename().string(), existing->title}}));
        return;
    }
    fs::path copy;
    try {
        fs::create_directories(library_.recordingsDirectory());
        copy = copyIntoRecordingsFolder(
            file, library_.recordingsDirectory(), services_.environment.clock->wallNow(), services_.environment.importFileCopy);
    } catch (const fs::filesystem_error& error) {
        services_.alert("Couldn't import file: " + reason(error));
        return;
    }
    addImportedRecording(copy, file.filename().string());
}

void ProcessingArea::importDroppedFiles(const QVariantList& dropped)
{
    std::vector<fs::path> files;
    for (const QVariant& value : dropped) {
        // A drop hands URLs; a text may be a URL or a plain path. Only local
        // files can be copied: anything else is left out like any other file
        // that is not audio.
        const QUrl url = value.userType() == QMetaType::QUrl ? value.toUrl() : QUrl(value.toString());
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
        else if (url.scheme().isEmpty())
            files.emplace_back(value.toString().toStdString());
    }
    importDroppedFiles(files);
}

void ProcessingArea::importDroppedFiles(const std::vector<fs::path>& dropped)
{
    std::vector<fs::path> files;
    std::copy_if(dropped.begin(), dropped.end(), std::back_inserter(files), [](const fs::path& file) { return isSupportedAudioFile(file); });
    if (files.empty()) {
        services_.alert(kNoSupportedFiles);
        return;
    }
    const fs::path folder = library_.recordingsDirectory();
    std::error_code folderError;
    fs::create_directories(folder, folderError);
    if (folderError) {
        services_.alert("Couldn't create recordings folder: " + folderError.message());
        return;
    }
    std::vector<std::pair<std::string, std::string>> alreadyThere;
    bool failed = false;
    for (const auto& file : files) {
        if (const auto existing = listedWithSameAudio(library_, file)) {
            alreadyThere.emplace_back(file.filename().string(), existing->title);
            continue;
        }
        try {
            const auto copy = copyIntoRecordingsFolder(file, folder, services_.environment.clock->wallNow(), services_.environment.importFileCopy);
            // One of several files: nobody waits on this one.
            addImportedRecording(copy, file.filename().string(), files.size() == 1);
        } catch (const fs::filesystem_error& error) {
            services_.alert("Couldn't import " + file.filename().string() + ": " + reason(error));
            failed = true;
        }
    }
    // A failure's alert is not replaced by the note.
    if (!alreadyThere.empty() && !failed)
        services_.notice(alreadyImportedText(alreadyThere));
}

void ProcessingArea::addImportedRecording(const fs::path& copy, const std::string& fileName, bool awaited)
{
    const Uuid id = Uuid::random();
    listImport(library_, id, copy, fileName, kImportPreview, services_.environment.clock->wallNow());
    library_.setActiveRecordingID(id);
    // Its title comes from the file name: none is suggested.
    processRecording(id, copy, settings_.recordingMode(), false, false, awaited);
}

// ---- Folders -------------------------------------------------------------------------------

void ProcessingArea::importAudioFolder()
{
    const auto folder = services_.environment.openPanel->choose(
        {"Import Folder of Audio Files", "Choose a folder containing audio files to batch transcribe and summarize", true});
    if (folder)
        importAudioFolder(*folder);
}

void ProcessingArea::importAudioFolder(const fs::path& folder)
{
    std::vector<fs::path> files;
    try {
        files = findAudioFiles(folder);
    } catch (const fs::filesystem_error&) {
        services_.alert("Couldn't read folder contents.");
        return;
    }
    if (files.empty()) {
        services_.alert("No audio files found in the selected folder.");
        return;
    }
    importer_->replaceQueue(files);
    setShowBatchProgress(true);
    startBatchProcessing();
    // Every file of the batch is kept before the first is copied.
    library_.save();
}

void ProcessingArea::resumeQueuedImports()
{
    if (isBatchProcessing())
        return;
    // No copy is under way (other imports copy on this thread): what a kill
    // left half copied goes.
    removeStagedCopies(library_.recordingsDirectory());
    const auto queued = library_.queuedImports();
    if (queued.empty())
        return;
    std::vector<std::string> missing;
    for (const auto& file : queued) {
        std::error_code unreadable;
        if (!file.recordingID && !fs::exists(file.sourceURL, unreadable))
            missing.push_back(file.sourceURL.filename().string());
    }
    logger().info("Vondrel: going on with ", queued.size(), " files of a folder import that was cut short");
    importer_->resumeQueue(queued);
    setShowBatchProgress(true);
    startBatchProcessing();
    // Nobody asked for this right now: the quiet notice says it, no alert.
    services_.tell(Problem{.awaited = false, .cause = "import.resumed", .line = resumedImportText(queued.size(), missing)});
}

void ProcessingArea::startBatchProcessing()
{
    const auto run = importer_->start();
    services_.background.start("Batch import",
        [this, run,
            steps = std::make_shared<BatchSteps>(*this, library_, services_.environment.clock, services_.environment.importFileCopy)] {
            importer_->run(run, *steps, this);
        });
}

void ProcessingArea::cancelBatch()
{
    importer_->cancel();
    // Nothing of it is taken up again.
    library_.save();
}

void ProcessingArea::clearBatchQueue()
{
    importer_->clearQueue();
}

const std::vector<BatchItem>& ProcessingArea::batchQueue() const
{
    return importer_->queue();
}

bool ProcessingArea::isBatchFinished() const
{
    return importer_->isFinished();
}

// ---- Requests for a given recording --------------------------------------------------------

void ProcessingArea::requestNotesRegeneration(const Uuid& recordingID)
{
    library_.setActiveRecordingID(recordingID);
    if (transcribeAgain(recordingID))
        return;
    // For this recording, wherever the selection moves meanwhile; dropped,
    // or joined to the meeting's own notes job, by enhanceNotes at once.
    enhanceNotes(recordingID);
}

void ProcessingArea::requestNotesRegeneration(const QString& recordingID)
{
    if (const auto id = Uuid::fromString(recordingID.toStdString()))
        requestNotesRegeneration(*id);
}

} // namespace vondrel
