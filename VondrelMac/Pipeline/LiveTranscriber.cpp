#include "VondrelMac/Pipeline/LiveTranscriber.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Channel.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Capture/WavFileWriter.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"

#include <atomic>
#include <cmath>
#include <system_error>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

// Half a second or less left at the end is not worth a window.
constexpr double kShortestLastWindow = 0.5;

struct Piece {
    std::vector<float> samples;
    std::optional<double> recordingSec;
};

// Removes a window's file however the window ends.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path)
        : path_(std::move(path))
    {
    }
    ~TemporaryFile() { removeItemIgnoringErrors(path_); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

} // namespace

void removeItemIgnoringErrors(const fs::path& file)
{
    std::error_code ignored;
    fs::remove(file, ignored);
}

struct LiveTranscriber::Worker {
    std::shared_ptr<TranscriptionEngine> engine;
    double sampleRate;
    double chunkInterval;
    std::optional<std::string> language;
    SegmentsHandler onSegments;
    fs::path folder;

    std::optional<platform::ChannelSender<Piece>> sender;
    std::atomic<bool> finishing{false};
    platform::Task task;

    // The worker thread's own.
    std::vector<float> buffer;
    // Recording time of the first sample of `buffer`.
    double trimmedSec = 0;
    bool started = false;

    double pendingSeconds() const { return static_cast<double>(buffer.size()) / sampleRate; }

    void run(platform::ChannelReceiver<Piece>& receiver)
    {
        while (auto piece = receiver.receive()) {
            if (!started && buffer.empty() && piece->recordingSec)
                trimmedSec = *piece->recordingSec;
            started = true;
            buffer.insert(buffer.end(), piece->samples.begin(), piece->samples.end());
            // Each queued piece counts as its append, also once finish() has
            // begun: a backlog is worked off a window at a time.
            if (pendingSeconds() >= chunkInterval)
                transcribeNextWindow(false);
        }
        if (pendingSeconds() > kShortestLastWindow)
            transcribeNextWindow(true);
        buffer.clear();
        trimmedSec = 0;
    }

    void transcribeNextWindow(bool final)
    {
        const auto whole = static_cast<size_t>(std::trunc(chunkInterval * sampleRate));
        const size_t end = final ? buffer.size() : std::min(buffer.size(), whole);
        if (end == 0)
            return;
        std::vector<float> window(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(end));
        const double windowStart = trimmedSec;
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(end));
        trimmedSec += static_cast<double>(end) / sampleRate;

        std::optional<TemporaryFile> file;
        std::vector<TranscribedSegment> segments;
        try {
            file.emplace(writeTemporaryWAV(window));
            segments = engine->transcribe(file->path(), std::nullopt, language);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception&) {
            // The live transcript is a preview: the window is dropped.
            return;
        }
        for (auto& segment : segments) {
            segment.startSec += windowStart;
            segment.endSec += windowStart;
        }
        if (onSegments)
            onSegments(std::move(segments));
    }

    fs::path writeTemporaryWAV(const std::vector<float>& samples) const
    {
        const fs::path path = folder / ("vondrel-live-" + platform::Uuid::random().toString() + ".wav");
        const WavFormat format{static_cast<uint32_t>(std::lround(sampleRate)), 1, WavFormat::Encoding::float32};
        try {
            WavFileWriter writer(path, format);
            writer.write(samples);
            writer.close();
        } catch (...) {
            removeItemIgnoringErrors(path);
            throw;
        }
        return path;
    }
};

LiveTranscriber::LiveTranscriber(std::shared_ptr<TranscriptionEngine> engine, double sampleRate, double chunkInterval,
    std::optional<std::string> language, SegmentsHandler onSegments, Options options)
    : sampleRate_(sampleRate)
    , language_(language)
    , worker_(std::make_unique<Worker>())
{
    worker_->engine = std::move(engine);
    worker_->sampleRate = sampleRate;
    worker_->chunkInterval = chunkInterval;
    worker_->language = std::move(language);
    worker_->onSegments = std::move(onSegments);
    worker_->folder = options.temporaryFolder.empty() ? fs::temp_directory_path() : options.temporaryFolder;

    auto [sender, receiver] = platform::makeChannel<Piece>();
    worker_->sender.emplace(std::move(sender));
    Worker* worker = worker_.get();
    worker_->task = platform::Task(
        [worker, receiver = std::move(receiver)]() mutable { worker->run(receiver); }, "Live transcription");
}

LiveTranscriber::~LiveTranscriber()
{
    worker_->finishing.store(true);
    worker_->task.cancel();
    worker_->task.join();
}

void LiveTranscriber::append(std::vector<float> samples, std::optional<double> recordingSec)
{
    if (worker_->finishing.load())
        return;
    worker_->sender->send({std::move(samples), recordingSec});
}

void LiveTranscriber::finish()
{
    if (worker_->finishing.exchange(true))
        return;
    worker_->sender->finish();
    worker_->task.join();
}

} // namespace vondrel
