#include "VondrelMac/Import/BatchImport.h"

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
constexpr const char* kNoUsableTranscript = "no usable transcript";

} // namespace

BatchImport::BatchImport(std::function<void()> queueChanged, std::function<void(bool)> processingChanged)
    : queueChanged_(std::move(queueChanged))
    , processingChanged_(std::move(processingChanged))
{
}

bool BatchImport::isFinished() const
{
    return !queue_.empty() && std::all_of(queue_.begin(), queue_.end(), [](const BatchItem& item) {
        return item.status == Status::done || item.status == Status::error;
    });
}

void BatchImport::replaceQueue(const std::vector<fs::path>& files)
{
    owner_ = 0;
    queue_.clear();
    for (const auto& file : files)
        queue_.push_back({Uuid::random(), file, file.filename().string(), Status::pending, std::nullopt, std::nullopt});
    queueChanged_();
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
    owner_ = ++lastRun_;
    ownerCancelled_ = false;
    processingChanged_(true);
    return owner_;
}

void BatchImport::cancel()
{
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
    const size_t count = callOnMainThread(context, [&] { return owns(run) ? queue_.size() : 0; });
    for (size_t index = 0; index < count; ++index) {
        struct Source {
            BatchItem item;
            fs::path folder;
            std::chrono::system_clock::time_point now;
            std::vector<std::pair<fs::path, std::string>> listed;
        };
        const auto source = callOnMainThread(context, [&]() -> std::optional<Source> {
            if (isCancelled(run))
                return std::nullopt;
            update(run, index, [](BatchItem& item) { item.status = Status::copying; });
            return Source{queue_[index], steps.recordingsFolder(), steps.now(), steps.listedAudio()};
        });
        if (!source)
            break;

        // A file the library holds already (a folder imported twice) is
        // not listed again; its line says as which meeting.
        std::vector<fs::path> listedFiles;
        for (const auto& [file, title] : source->listed)
            listedFiles.push_back(file);
        if (const auto same = sameContentsAs(source->item.sourceURL, listedFiles)) {
            const std::string message = "Already in your library as \u201C" + source->listed[*same].second + "\u201D";
            callOnMainThread(context, [&] { fail(run, index, message); });
            continue;
        }

        // Copied here rather than on the GUI thread: a long file would
        // freeze the window.
        std::error_code folderError;
        fs::create_directories(source->folder, folderError);
        if (folderError) {
            batchImportLogger().info("Vondrel: batch import could not create ", source->folder.string(), ": ", folderError.message());
            callOnMainThread(context, [&] { fail(run, index, kFolderError); });
            continue;
        }
        fs::path copy;
        try {
            copy = copyIntoRecordingsFolder(source->item.sourceURL, source->folder, source->now);
        } catch (const fs::filesystem_error& error) {
            batchImportLogger().info("Vondrel: batch import could not copy ", source->item.sourceURL.string(), ": ", error.what());
            callOnMainThread(context, [&] { fail(run, index, kCopyFailed); });
            continue;
        }

        const Uuid recordingID = callOnMainThread(context, [&] {
            const Uuid id = steps.listEntry(copy, source->item.fileName);
            update(run, index, [&](BatchItem& item) {
                item.recordingID = id;
                item.status = Status::transcribing;
            });
            return id;
        });
        steps.transcribe(recordingID, copy);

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
        std::optional<std::string> whyNoNotes = kNoUsableTranscript;
        if (*usable)
            whyNoNotes = steps.generateNotes(recordingID);

        callOnMainThread(context, [&] {
            update(run, index, [](BatchItem& item) { item.status = Status::done; });
            steps.finishEntry(recordingID, steps.hasUsableTranscript(recordingID), whyNoNotes);
            steps.save();
        });
    }
    callOnMainThread(context, [&] {
        if (owns(run))
            processingChanged_(false);
    });
}

} // namespace vondrel
