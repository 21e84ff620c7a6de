/*
 * Downloads GGUF model files into one folder per model and publishes a record of each transfer's
 * state, progress and speed. startDownload() refuses or records a request, then runs transfer() in
 * a task of its own, whose reports are handed to the GUI thread and end in progressed(), failed()
 * or completed(). The records, running tasks and speed samples are keyed by model id and changed
 * only by the manager's own methods, not by the tasks. A generation number per transfer keeps
 * reports of a replaced or cancelled one from touching its successor, and replaced tasks wait in
 * retired_ so that the next transfer can join them before using the same files.
 */
#include "VondrelMac/LocalModels/ModelDownloadManager.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/Folders.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Url.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/LocalModels/MacHardwareInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

// A received file below this size is taken for something other than a model, such as an error
// page.
constexpr int64_t kSmallestModelBytes = 1'000'000;
constexpr double kSpeedSampleSeconds = 2.0;
// Where a transfer lands before it gets its name; never taken for a model file.
constexpr const char* kIncomingName = ".incoming-model";

// A finished file that is not a model.
class Rejection : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string systemReason(int error) { return std::strerror(error); }

// A plain name in the model's folder that counts as a model file.
bool isModelFileName(std::string_view name)
{
    // Five characters would be the bare ".gguf". Refusing a leading dot also keeps a server from
    // suggesting a hidden name such as the one used for incoming files.
    if (name.size() <= 5 || !name.ends_with(".gguf") || name.front() == '.')
        return false;
    // The unsigned parameter matters: bytes of UTF-8 names above 0x7F would be negative as signed
    // chars and fail the c < 0x20 test.
    return std::none_of(name.begin(), name.end(),
        [](unsigned char c) { return c == '/' || c == '\\' || c < 0x20 || c == 0x7F; });
}

// The server's suggestion when it is a model file name, else the last part
// of the URL's path when that is one.
std::string modelFileName(const platform::HttpResponse& response, const std::string& url)
{
    if (const auto suggested = response.suggestedFilename(); suggested && isModelFileName(*suggested))
        return *suggested;
    if (const auto parsed = platform::Url::parse(url)) {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken.
        // "/org/repo/phi.gguf" gives "phi.gguf".
        const std::string last = parsed->path.substr(parsed->path.rfind('/') + 1);
        if (isModelFileName(last))
            return last;
    }
    throw Rejection("The download does not name a GGUF model file.");
}

// Size and magic bytes of a received file.
void checkModelFile(const fs::path& file)
{
    struct stat info { };
    // A file that cannot be examined counts as 0 bytes and is refused as too small.
    const int64_t size = ::stat(file.c_str(), &info) == 0 ? int64_t(info.st_size) : 0;
    if (size < kSmallestModelBytes)
        throw Rejection("Downloaded file is too small (" + std::to_string(size) + " bytes) — likely an error page, not a model.");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char magic[4] = {};
    const ssize_t count = ::read(fd, magic, sizeof magic);
    ::close(fd);
    if (count != 4 || std::string_view(magic, 4) != "GGUF")
        throw Rejection("Downloaded file is not a valid GGUF model (bad magic bytes).");
}

// Replaces only a regular file: a folder, a link or anything else in the
// way stays, and the move fails.
void putInPlace(const fs::path& file, const fs::path& destination)
{
    struct stat existing { };
    // lstat looks at a link itself instead of its target, so a link to a regular file is also
    // refused.
    if (::lstat(destination.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        throw platform::FileError(
            destination, S_ISDIR(existing.st_mode) ? "A folder is in the way" : "Something other than a file is in the way");
    // Both paths lie in the model's folder, so the rename stays on one file system and swaps an
    // older model file in a single step.
    if (::rename(file.c_str(), destination.c_str()) != 0)
        throw platform::FileError(destination, "Could not put the file in place (" + systemReason(errno) + ")");
}

std::string gigabytes(double bytes)
{
    char text[64];
    // Counts in units of 2^30 bytes: 6442450944 becomes "6.0".
    std::snprintf(text, sizeof text, "%.1f", bytes / double(uint64_t(1) << 30));
    return text;
}

// What a transfer reports, each call handed to the GUI thread.
struct TransferReports {
    // May be called many times. Of the two below at most one is called, once and last; a cancelled
    // transfer calls neither.
    std::function<void(int64_t bytesReceived, int64_t totalBytes)> progress;
    std::function<void(ModelDownload::State failure)> failure;
    std::function<void(fs::path file)> completion;
};

// The body of one transfer's task.
void transfer(const std::string& url, const fs::path& folder, const ModelDownloadManager::Options& settings,
    std::vector<std::shared_ptr<platform::Task>> earlier, const TransferReports& reports)
{
    // Earlier transfers of this model let go of its files first.
    for (const auto& task : earlier)
        task->join();
    // Drops the handles now, since this transfer may run for hours and would otherwise keep the
    // finished tasks alive.
    earlier.clear();
    // A cancellation that came during the wait leaves here by exception, before any request is
    // made.
    platform::checkCancellation();

    // The client's download base is never used: the file goes to the model's folder.
    const platform::HubClient hub({.downloadBase = fs::path(),
        .endpoint = settings.hubEndpoint.empty() ? platform::HubEnvironment::endpoint() : settings.hubEndpoint,
        .http = settings.http,
        .timeout = std::chrono::seconds(300),
        .totalTimeout = std::chrono::hours(4)});
    platform::DownloadOptions options;
    options.resumable = true;
    options.progress = [&](const platform::DownloadProgress& progress) {
        reports.progress(progress.bytesReceived, progress.totalBytes);
    };
    std::string fileName;
    // Both checks throw on a bad file. The name found here is kept for the move below, because the
    // transfer itself lands under kIncomingName.
    options.validate = [&](const fs::path& received, const platform::HttpResponse& response) {
        fileName = modelFileName(response, url);
        checkModelFile(received);
    };

    const fs::path incoming = folder / kIncomingName;
    platform::HttpResponse response;
    try {
        response = hub.download(url, incoming, options);
    } catch (const platform::CancellationError&) {
        // Nothing is reported, because the manager has already dropped or replaced the task it
        // cancelled.
        return;
    } catch (const std::exception& error) {
        reports.failure(platform::networkFailure(error) ? ModelDownload::State::networkFailed(error.what())
                                                        : ModelDownload::State::failed(error.what()));
        return;
    }
    // An HTTP error status can come back as an ordinary response instead of an exception, so it
    // needs its own check before the move.
    if (!response.isSuccess()) {
        reports.failure(ModelDownload::State::failed("Server returned HTTP " + std::to_string(response.status)
            + ". The file may have been removed or the URL may be invalid."));
        return;
    }
    try {
        putInPlace(incoming, folder / fileName);
    } catch (const std::exception& error) {
        // The clean-up has its own error code so that a failure to remove the file does not hide
        // why the move failed.
        std::error_code ignored;
        fs::remove(incoming, ignored);
        reports.failure(ModelDownload::State::failed(std::string("Move failed: ") + error.what()));
        return;
    }
    reports.completion(folder / fileName);
}

} // namespace

ModelDownloadManager::ModelDownloadManager(QObject* parent)
    : ModelDownloadManager(Options{}, parent)
{
}

ModelDownloadManager::ModelDownloadManager(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
{
    // Fills the gaps in the options once, so that the other methods and the tasks can use the
    // client, clock and disk reading without testing for null.
    if (!options_.http) {
        platform::HttpClient::Configuration configuration;
        configuration.maxConnectionsPerHost = 2;
        options_.http = std::make_shared<platform::HttpClient>(configuration);
    }
    if (!options_.clock)
        options_.clock = platform::Clock::system();
    if (!options_.freeDiskBytes)
        options_.freeDiskBytes = &MacHardwareInfo::freeDiskBytes;
}

ModelDownloadManager::~ModelDownloadManager()
{
    // Every task is told to stop before the first handle is dropped, so that none goes on working
    // at full length while another is being released.
    for (auto& [id, transfer] : downloadTasks_)
        transfer.task->cancel();
    for (auto& [id, task] : retired_)
        task->cancel();
    downloadTasks_.clear();
    retired_.clear();
}

fs::path ModelDownloadManager::modelsDirectory()
{
    return platform::vondrelSupportDirectory() / "Models";
}

std::optional<fs::path> ModelDownloadManager::modelFolder(const std::string& modelID)
{
    // An empty id or "." would mean the Models folder itself, ".." its parent, and a slash some
    // deeper path. deleteModel() removes the whole folder returned here, so these must not pass.
    if (modelID.empty() || modelID == "." || modelID == ".." || modelID.find('/') != std::string::npos)
        return std::nullopt;
    return modelsDirectory() / modelID;
}

std::optional<fs::path> ModelDownloadManager::downloadedFileURL(const std::string& modelID)
{
    const auto folder = modelFolder(modelID);
    if (!folder)
        return std::nullopt;
    std::error_code ec;
    // A missing or unreadable folder sets `ec` and ends the search with nothing. A partly received
    // file is not found, since ".incoming-model" has no ".gguf" extension. With several matches
    // the directory's order decides, which is unspecified.
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".gguf")
            return it->path();
    return std::nullopt;
}

bool ModelDownloadManager::isDownloaded(const std::string& modelID)
{
    return downloadedFileURL(modelID).has_value();
}

void ModelDownloadManager::deleteModel(const std::string& modelID)
{
    const auto folder = modelFolder(modelID);
    std::error_code ec;
    // Deleting a model that has no folder is not an error; only a removal that fails throws.
    if (!folder || !fs::exists(*folder, ec))
        return;
    fs::remove_all(*folder, ec);
    if (ec)
        throw platform::FileError(*folder, "Could not remove the model (" + ec.message() + ")");
}

void ModelDownloadManager::store(const Download& record)
{
    // Adds the record or replaces the previous one for this id, and announces it even when nothing
    // differs.
    activeDownloads_[record.modelID] = record;
    emit activeDownloadsChanged();
}

void ModelDownloadManager::retire(const std::string& modelID, std::shared_ptr<platform::Task> task)
{
    // Finished tasks go at once; the others wait here until they end.
    std::erase_if(retired_, [](const auto& retired) { return retired.second->isFinished(); });
    if (task)
        retired_.emplace(modelID, std::move(task));
}

bool ModelDownloadManager::isCurrent(const std::string& modelID, uint64_t generation) const
{
    const auto it = downloadTasks_.find(modelID);
    // Suppose transfer 4 is replaced by transfer 5: a report of 4 still queued for the GUI thread
    // finds 5 here and is dropped. After a cancel no entry is found, with the same effect.
    return it != downloadTasks_.end() && it->second.generation == generation;
}

void ModelDownloadManager::startDownload(const std::string& modelID, const std::string& url, std::optional<int64_t> expectedSize)
{
    // The "_" folder only stands in for an id that cannot name one, so that the refusal below
    // still has a record to publish. It is not created.
    const fs::path folder = modelFolder(modelID).value_or(modelsDirectory() / "_");
    Download record{modelID, url, folder, 0, 0, 0, 0, Download::State::downloading()};

    if (expectedSize) {
        const auto free = options_.freeDiskBytes(folder);
        // Asks for one and a half times the file's size: a 4 GiB model needs 6 GiB free. When the
        // free space cannot be read, the download goes ahead.
        const double required = double(int64_t(double(*expectedSize) * 1.5));
        if (free && double(*free) < required) {
            record.state = Download::State::failed(
                "Not enough disk space. Need " + gigabytes(required) + " GB but only " + gigabytes(double(*free)) + " GB free.");
            store(record);
            return;
        }
    }
    if (!modelFolder(modelID)) {
        record.state = Download::State::failed("\"" + modelID + "\" cannot name a model folder.");
        store(record);
        return;
    }
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    store(record);

    // A transfer of this model that still runs is cancelled; the new one
    // waits for it, and for cancelled ones not yet ended, before touching
    // the files.
    if (auto it = downloadTasks_.find(modelID); it != downloadTasks_.end()) {
        it->second.task->cancel();
        retire(modelID, it->second.task);
        downloadTasks_.erase(it);
    }
    retire(modelID, nullptr);
    std::vector<std::shared_ptr<platform::Task>> earlier;
    for (auto [it, end] = retired_.equal_range(modelID); it != end; ++it)
        earlier.push_back(it->second);

    // Taken before the report callbacks are built, since each carries this number and is checked
    // against the entry stored in downloadTasks_.
    const uint64_t generation = nextGeneration_++;
    const auto onMain = [this, modelID, generation](auto work) {
        runOnMainThread(this, [this, modelID, generation, work = std::move(work)] {
            // Checked when the work runs on the GUI thread, not when the task posts it, because a
            // cancel or restart may happen in between.
            if (isCurrent(modelID, generation))
                work();
        });
    };
    TransferReports reports;
    reports.progress = [this, onMain, modelID](int64_t received, int64_t total) {
        onMain([this, modelID, received, total] { progressed(modelID, received, total); });
    };
    reports.failure = [this, onMain, modelID](Download::State failure) {
        onMain([this, modelID, failure = std::move(failure)] { failed(modelID, failure); });
    };
    reports.completion = [this, onMain, modelID](fs::path file) {
        onMain([this, modelID, file = std::move(file)] { completed(modelID, file); });
    };

    // The baseline for the first speed sample: no bytes, as of now.
    speedTracker_[modelID] = {0, options_.clock->now()};
    auto task = std::make_shared<platform::Task>(
        [url, folder, settings = options_, earlier = std::move(earlier), reports = std::move(reports)]() mutable {
            transfer(url, folder, settings, std::move(earlier), reports);
        },
        "Downloading " + modelID);
    // Stored after the task has begun, which is harmless on the GUI thread: reports are queued
    // there and run only once this method has returned.
    downloadTasks_[modelID] = {generation, std::move(task)};
}

void ModelDownloadManager::cancelDownload(const std::string& modelID)
{
    if (auto it = downloadTasks_.find(modelID); it != downloadTasks_.end()) {
        it->second.task->cancel();
        // Cancelling only asks the task to stop, so it is kept for a later startDownload() of the
        // same model to wait on.
        retire(modelID, it->second.task);
        downloadTasks_.erase(it);
    }
    speedTracker_.erase(modelID);
    // Also clears the record of a download that has already failed or finished; the signal is sent
    // only if there was one.
    if (activeDownloads_.erase(modelID))
        emit activeDownloadsChanged();
}

void ModelDownloadManager::progressed(const std::string& modelID, int64_t bytesReceived, int64_t totalBytes)
{
    const auto found = activeDownloads_.find(modelID);
    if (found == activeDownloads_.end())
        return;
    Download record = found->second;
    record.bytesReceived = bytesReceived;
    // With no known total the progress shows 0 instead of dividing by zero, while bytesReceived
    // still grows.
    if (totalBytes >= 1) {
        record.totalBytes = totalBytes;
        record.progress = double(bytesReceived) / double(totalBytes);
    } else {
        record.progress = 0;
    }
    if (auto sample = speedTracker_.find(modelID); sample != speedTracker_.end()) {
        const auto now = options_.clock->now();
        const double elapsed = std::chrono::duration<double>(now - sample->second.lastTime).count();
        // Speed is averaged over at least two seconds; reports in between keep the last figure.
        // Going from 10,000,000 to 30,000,000 bytes in 2.5 s gives 8,000,000 bytes per second, and
        // the sample then restarts from there.
        if (elapsed >= kSpeedSampleSeconds) {
            record.bytesPerSecond = double(bytesReceived - sample->second.lastBytes) / elapsed;
            sample->second = {bytesReceived, now};
        }
    }
    store(record);
}

void ModelDownloadManager::failed(const std::string& modelID, const Download::State& failure)
{
    const auto found = activeDownloads_.find(modelID);
    if (found != activeDownloads_.end()) {
        // Starts from the existing record, so the bytes and progress reached before the failure
        // stay visible.
        Download record = found->second;
        record.state = failure;
        store(record);
    }
    if (auto it = downloadTasks_.find(modelID); it != downloadTasks_.end()) {
        // The task may still be returning from its last report, so it is retired instead of simply
        // dropped.
        retire(modelID, it->second.task);
        downloadTasks_.erase(it);
    }
    speedTracker_.erase(modelID);
}

void ModelDownloadManager::completed(const std::string& modelID, const fs::path& file)
{
    const auto found = activeDownloads_.find(modelID);
    if (found != activeDownloads_.end()) {
        Download record = found->second;
        // Set outright, since a transfer whose total was unknown has shown 0 until now.
        record.progress = 1.0;
        record.state = Download::State::completed();
        store(record);
    }
    if (auto it = downloadTasks_.find(modelID); it != downloadTasks_.end()) {
        retire(modelID, it->second.task);
        downloadTasks_.erase(it);
    }
    speedTracker_.erase(modelID);
    // Sent last, when the record says completed and the task and speed entries are gone, so
    // listeners find the bookkeeping settled.
    emit downloadCompleted(modelID, file);
}

} // namespace vondrel
