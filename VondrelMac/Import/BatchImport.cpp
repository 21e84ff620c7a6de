/*
 * Works through a queue of files in the background while the queue itself is read and changed on
 * the GUI thread: run() hops there through callOnMainThread and does the comparing, copying,
 * transcription and notes outside. A new file passes through copying and transcribing, a resumed
 * one starts at transcribing, and both reach summarizing only with a usable transcript. Run ids
 * tie the two sides together: start() hands out a new one, and update() ignores a run whose id is
 * no longer owner_, so a replaced run can return from a blocking step without disturbing its
 * successor's queue.
 */
#include "VondrelMac/Import/BatchImport.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Import/AudioImportRules.h"

#include <algorithm>
#include <optional>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;
using Status = BatchItem::Status;

namespace {

const platform::Logger& batchImportLogger()
{
    static const platform::Logger value(logSubsystem, "BatchImport");
    return value;
}

constexpr const char* kFolderError = "Folder error";
constexpr const char* kCopyFailed = "Copy failed";
constexpr const char* kCancelled = "Cancelled";
constexpr const char* kRemoved = "Removed from the library";
// Not an item's error: the file still ends as done, and this goes to finishEntry as the reason it
// has no notes.
constexpr const char* kNoUsableTranscript = "no usable transcript";

} // namespace

BatchImport::BatchImport(std::function<void()> queueChanged, std::function<void(bool)> processingChanged)
    : queueChanged_(std::move(queueChanged))
    , processingChanged_(std::move(processingChanged))
{
}

bool BatchImport::isFinished() const
{
    // all_of is true for an empty range, hence the separate test for an empty queue.
    return !queue_.empty() && std::all_of(queue_.begin(), queue_.end(), [](const BatchItem& item) {
        return item.status == Status::done || item.status == Status::error;
    });
}

void BatchImport::replaceQueue(const std::vector<fs::path>& files)
{
    std::vector<QueuedImport> queued;
    for (const auto& file : files)
        queued.push_back({file, std::nullopt});
    resumeQueue(queued);
}

void BatchImport::resumeQueue(const std::vector<QueuedImport>& files)
{
    // Run ids start at 1, so owner 0 matches no run, and one still going finds its later changes
    // ignored. The cancelled mark has to go too, or unfinished() would report none of the new
    // files.
    owner_ = 0;
    ownerCancelled_ = false;
    queue_.clear();
    for (const auto& file : files)
        queue_.push_back({Uuid::random(), file.sourceURL, file.sourceURL.filename().string(), Status::pending, file.recordingID, std::nullopt});
    queueChanged_();
}

namespace {

bool isFinal(const BatchItem& item)
{
    return item.status == Status::done || item.status == Status::error;
}

} // namespace

std::vector<QueuedImport> BatchImport::unfinished() const
{
    std::vector<QueuedImport> files;
    // At a cancel the file being transcribed keeps its status until the transcription returns.
    // Without this test it would still count as unfinished and be taken up again at the next
    // start.
    if (ownerCancelled_)
        return files;
    for (const auto& item : queue_)
        if (!isFinal(item))
            files.push_back({item.sourceURL, item.recordingID});
    return files;
}

bool BatchImport::holdsUnfinished(const Uuid& recordingID) const
{
    const auto files = unfinished();
    // A file not listed yet has no recordingID, and an empty optional never equals an id.
    return std::any_of(files.begin(), files.end(), [&](const QueuedImport& file) { return file.recordingID == recordingID; });
}

void BatchImport::clearQueue()
{
    owner_ = 0;
    queue_.clear();
    queueChanged_();
    processingChanged_(false);
}

BatchImport::RunID BatchImport::start()
{
    // Ids only count up, so an earlier run cannot become the owner again.
    owner_ = ++lastRun_;
    ownerCancelled_ = false;
    processingChanged_(true);
    return owner_;
}

void BatchImport::cancel()
{
    // owner_ stays as it is, because the run still has to mark the file it has in hand and
    // update() refuses a run that lost the queue. With items done, transcribing, pending and
    // pending, the last two become "Cancelled" now and the second one when its transcription
    // returns.
    ownerCancelled_ = true;
    processingChanged_(false);
    bool marked = false;
    for (auto& item : queue_) {
        if (item.status != Status::pending)
            continue;
        item.status = Status::error;
        item.errorMessage = kCancelled;
        marked = true;
    }
    if (marked)
        queueChanged_();
}

void BatchImport::update(RunID run, size_t index, const std::function<void(BatchItem&)>& change)
{
    // Tests ownership and not cancellation, so that a cancelled run can still settle the item it
    // was working on.
    if (!owns(run) || index >= queue_.size())
        return;
    change(queue_[index]);
    queueChanged_();
}

void BatchImport::fail(RunID run, size_t index, const std::string& message)
{
    update(run, index, [message](BatchItem& item) {
        item.status = Status::error;
        item.errorMessage = message;
    });
}

void BatchImport::run(RunID run, Steps& steps, QObject* context)
{
    // The count holds for the whole run, since replacing or clearing the queue also takes it away
    // from the run. A run that has already lost it gets 0 and does nothing.
    const size_t count = callOnMainThread(context, [&] { return owns(run) ? queue_.size() : 0; });
    for (size_t index = 0; index < count; ++index) {
        // What one file needs, gathered in a single visit to the GUI thread, so that the
        // background work never reads queue_ itself.
        struct Source {
            BatchItem item;
            fs::path folder;
            std::chrono::system_clock::time_point now;
            std::vector<std::pair<fs::path, std::string>> listed;
            // A file listed before a quit or a kill cut its run short: its
            // entry as it is now.
            std::optional<Steps::Listed> resumed;
            // Its entry went meanwhile: nothing to do.
            bool removed = false;
        };
        const auto source = callOnMainThread(context, [&]() -> std::optional<Source> {
            // Has to come before queue_[index]: once the run has lost the queue, it may be shorter
            // than the index.
            if (isCancelled(run))
                return std::nullopt;
            Source source{queue_[index], steps.recordingsFolder(), steps.now(), {}, std::nullopt, false};
            if (source.item.recordingID) {
                source.resumed = steps.listed(*source.item.recordingID);
                if (!source.resumed) {
                    // Saved after the error is set, so that the file is no longer among the
                    // unfinished ones kept for the next start.
                    fail(run, index, kRemoved);
                    steps.save();
                    source.removed = true;
                    return source;
                }
            } else {
                source.listed = steps.listedAudio();
            }
            update(run, index, [&](BatchItem& item) { item.status = source.resumed ? Status::transcribing : Status::copying; });
            return source;
        });
        if (!source)
            break;
        if (source->removed)
            continue;

        Uuid recordingID;
        fs::path copy;
        if (source->resumed) {
            recordingID = *source->item.recordingID;
            copy = source->resumed->file;
        } else {
            // A file the library holds already (a folder imported twice) is
            // not listed again; its line says as which meeting.
            std::vector<fs::path> listedFiles;
            for (const auto& [file, title] : source->listed)
                listedFiles.push_back(file);
            const auto failed = [&](const std::string& message) {
                callOnMainThread(context, [&] {
                    fail(run, index, message);
                    steps.save();
                });
            };
            // Reads the contents of files of equal size, which is why it runs here and not in the
            // GUI-thread step above.
            if (const auto same = sameContentsAs(source->item.sourceURL, listedFiles)) {
                failed("Already in your library as \u201C" + source->listed[*same].second + "\u201D");
                continue;
            }

            // Copied here rather than on the GUI thread: a long file would
            // freeze the window.
            std::error_code folderError;
            fs::create_directories(source->folder, folderError);
            if (folderError) {
                batchImportLogger().info("Vondrel: batch import could not create ", source->folder.string(), ": ", folderError.message());
                failed(kFolderError);
                continue;
            }
            fs::path staged;
            try {
                staged = stageCopy(source->item.sourceURL, source->folder,
                    [&steps](const fs::path& from, const fs::path& to) { steps.copyFile(from, to); });
            } catch (const fs::filesystem_error& error) {
                batchImportLogger().info("Vondrel: batch import could not copy ", source->item.sourceURL.string(), ": ", error.what());
                failed(kCopyFailed);
                continue;
            }

            // Named and listed in one step on the GUI thread, the item given
            // its entry first: the save that lists the file is the one that
            // marks it listed among the files still to import. A quit before
            // leaves only the staged copy, which no start takes for audio.
            std::optional<Uuid> listedID;
            try {
                listedID = callOnMainThread(context, [&]() -> std::optional<Uuid> {
                    try {
                        copy = placeStagedCopy(staged, source->item.sourceURL, source->folder, source->now);
                    } catch (const fs::filesystem_error& error) {
                        batchImportLogger().info("Vondrel: batch import could not name ", staged.string(), ": ", error.what());
                        fail(run, index, kCopyFailed);
                        steps.save();
                        return std::nullopt;
                    }
                    const Uuid id = Uuid::random();
                    update(run, index, [&](BatchItem& item) {
                        item.recordingID = id;
                        item.status = Status::transcribing;
                    });
                    steps.listEntry(id, copy, source->item.fileName);
                    return id;
                });
            } catch (const platform::CancellationError&) {
                // The run ends here with the file neither named nor listed, so its staged copy is
                // taken away before the exception goes on.
                std::error_code ignored;
                fs::remove(staged, ignored);
                throw;
            }
            // None means the naming failed, which the step above has already recorded and saved.
            if (!listedID)
                continue;
            recordingID = *listedID;
        }
        // A file taken up again that has its transcript already goes straight on to the notes.
        if (!source->resumed || source->resumed->awaitsTranscription)
            steps.transcribe(recordingID, copy);

        // Three outcomes: none when the run was cancelled or replaced, which ends the loop,
        // otherwise whether there is a transcript to make notes from. The save comes before the
        // check so that it happens for a cancelled run too.
        const auto usable = callOnMainThread(context, [&]() -> std::optional<bool> {
            steps.save();
            if (isCancelled(run)) {
                fail(run, index, kCancelled);
                return std::nullopt;
            }
            const bool usable = steps.hasUsableTranscript(recordingID);
            if (usable)
                update(run, index, [](BatchItem& item) { item.status = Status::summarizing; });
            return usable;
        });
        if (!usable)
            break;
        // Holds the reason for a file without a usable transcript; generateNotes replaces it, with
        // none when the notes were stored.
        std::optional<std::string> whyNoNotes = kNoUsableTranscript;
        if (*usable)
            whyNoNotes = steps.generateNotes(recordingID);

        // Done is set before the save, so the file is no longer unfinished when the library is
        // stored. It is set even without notes, with whyNoNotes carrying the reason to the entry.
        // A run that lost the queue changes no item here but still finishes its library entry.
        callOnMainThread(context, [&] {
            update(run, index, [](BatchItem& item) { item.status = Status::done; });
            steps.finishEntry(recordingID, steps.hasUsableTranscript(recordingID), whyNoNotes);
            steps.save();
        });
    }
    // Reached after the last file and after a break. A run that lost the queue stays silent, as
    // its successor may have turned processing on.
    callOnMainThread(context, [&] {
        if (owns(run))
            processingChanged_(false);
    });
}

} // namespace vondrel
