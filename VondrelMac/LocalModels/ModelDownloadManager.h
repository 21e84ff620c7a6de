#pragma once

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Net/HttpClient.h"
#include "VondrelMac/LocalModels/ModelDownload.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// Brings the GGUF files of local models from the Hub into one folder per
// model under "Vondrel/Models" in the application support folder, and keeps
// one published record per model with its progress, speed and outcome.
// Transfers go through the Hub client as every Hub download does: hop by
// hop through the program's request hook, the program's Hub token to the
// Hub alone.
//
// Each model's transfer is a task of its own that posts its progress and
// outcome to the GUI thread; the manager and its records live there. A
// transfer keeps what arrived when it fails or is cancelled, and the next
// start of the model continues from there. A file is put in place only
// after its status, size and GGUF magic have been checked; then
// downloadCompleted is emitted. Every failure shows only in the model's
// record.
class ModelDownloadManager : public QObject {
    Q_OBJECT
public:
    using Download = ModelDownload;

    struct Options {
        // A client of its own (2 connections per host) when null.
        std::shared_ptr<const platform::HttpClient> http;
        // For speed samples; the system clock when null.
        std::shared_ptr<platform::Clock> clock;
        // Free bytes on the file system of a folder; MacHardwareInfo's reading when empty.
        std::function<std::optional<uint64_t>(const std::filesystem::path&)> freeDiskBytes;
        // The Hub whose host and port alone get the program's Hub token;
        // HF_ENDPOINT's or the public Hub's when empty.
        std::string hubEndpoint;
    };

    explicit ModelDownloadManager(QObject* parent = nullptr);
    explicit ModelDownloadManager(Options options, QObject* parent = nullptr);
    // Cancels every transfer (what arrived is kept) and waits for them.
    ~ModelDownloadManager() override;

    static std::filesystem::path modelsDirectory();
    // The model's folder; nothing for an identifier that is empty or could
    // name another folder.
    static std::optional<std::filesystem::path> modelFolder(const std::string& modelID);
    // The first entry of the model's folder whose extension is exactly "gguf".
    static std::optional<std::filesystem::path> downloadedFileURL(const std::string& modelID);
    static bool isDownloaded(const std::string& modelID);
    // Removes the model's folder with everything in it; throws FileError.
    // Neither a transfer nor a record is touched.
    static void deleteModel(const std::string& modelID);

    // Starts (or continues) the model's transfer; every outcome, a refusal
    // included, shows in activeDownloads(). A transfer of the model that
    // still runs is cancelled first, and the new one waits for it to let go
    // of the files. With an expected size, the start is refused when the
    // model folder's file system has less than 1.5 times that free.
    void startDownload(const std::string& modelID, const std::string& url, std::optional<int64_t> expectedSize = std::nullopt);
    // Stops the model's transfer, keeping what arrived, and forgets its record.
    void cancelDownload(const std::string& modelID);

    const std::map<std::string, Download>& activeDownloads() const { return activeDownloads_; }

signals:
    void activeDownloadsChanged();
    // The model's file is in place at `file`; its record already says so.
    void downloadCompleted(const std::string& modelID, const std::filesystem::path& file);

private:
    struct Transfer {
        uint64_t generation = 0;
        std::shared_ptr<platform::Task> task;
    };
    struct SpeedSample {
        int64_t lastBytes = 0;
        platform::Clock::Instant lastTime;
    };

    void store(const Download& record);
    void retire(const std::string& modelID, std::shared_ptr<platform::Task> task);
    bool isCurrent(const std::string& modelID, uint64_t generation) const;
    void progressed(const std::string& modelID, int64_t bytesReceived, int64_t totalBytes);
    void failed(const std::string& modelID, const Download::State& failure);
    void completed(const std::string& modelID, const std::filesystem::path& file);

    Options options_;
    std::map<std::string, Download> activeDownloads_;
    std::map<std::string, Transfer> downloadTasks_;
    std::map<std::string, SpeedSample> speedTracker_;
    // Ended or cancelled transfers, by model, until they have finished.
    std::multimap<std::string, std::shared_ptr<platform::Task>> retired_;
    uint64_t nextGeneration_ = 1;
};

} // namespace vondrel
