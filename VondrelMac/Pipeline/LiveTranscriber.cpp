/*
 * Turns a stream of audio samples into transcribed windows on one worker thread. append() only
 * adds to `pending` under `mutex` and wakes the worker, whose run() cuts a window off the front,
 * releases the lock, writes the window to a file and hands it to the engine. `trimmedSec` moves
 * forward as samples leave the front, whether taken or dropped, which ties the segments to
 * recording time. finish() waits for the worker, so the segments handler, which runs on it, must
 * not call finish().
 */
#include "VondrelMac/Pipeline/LiveTranscriber.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Log/Logger.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Capture/WavFileWriter.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelCore/Support/LogSubsystem.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

// Half a second or less left at the end is not worth a window.
constexpr double kShortestLastWindow = 0.5;

const platform::Logger& liveLogger()
{
    static const platform::Logger value(logSubsystem, "LiveTranscriber");
    return value;
}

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
    // The error_code overload reports a failure instead of throwing, which matters because
    // ~TemporaryFile and a catch block call this.
    std::error_code ignored;
    fs::remove(file, ignored);
}

// State shared by the callers and the worker thread. The settings above `mutex` are filled in
// before the task starts and read without the lock; the audio state and flags below it are touched
// only while it is held.
struct LiveTranscriber::Worker {
    std::shared_ptr<TranscriptionEngine> engine;
    double sampleRate = 0;
    double chunkInterval = 0;
    std::optional<std::string> language;
    SegmentsHandler onSegments;
    fs::path folder;
    size_t backlogWindows = 0;
    platform::Task task;

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by `mutex`: the audio no window has taken yet, oldest first.
    std::vector<float> pending;
    // Recording time of the first sample of `pending`.
    double trimmedSec = 0;
    bool started = false;
    bool finishing = false;
    // Appends since the last window started that may still start one.
    size_t appendsWaiting = 0;
    // Samples dropped since the last log line.
    size_t droppedSamples = 0;

    size_t windowSamples() const { return static_cast<size_t>(std::trunc(chunkInterval * sampleRate)); }

    // Drops the oldest pending samples beyond `limit`; under the lock.
    void keepNewest(size_t limit)
    {
        if (pending.size() <= limit)
            return;
        const size_t excess = pending.size() - limit;
        // With 250000 samples pending at 16000 Hz and a limit of 240000, the oldest 10000 go and
        // `trimmedSec` rises by 0.625, so the audio that is kept still has its right recording
        // time.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(excess));
        trimmedSec += static_cast<double>(excess) / sampleRate;
        droppedSamples += excess;
    }

    void add(std::vector<float> samples, std::optional<double> recordingSec)
    {
        {
            std::lock_guard lock(mutex);
            if (finishing)
                return;
            if (!started && recordingSec)
                trimmedSec = *recordingSec;
            started = true;
            pending.insert(pending.end(), samples.begin(), samples.end());
            ++appendsWaiting;
            // Room for the window to be taken next plus the backlog: with a backlog of 2 and
            // windows of 5 s, at most 15 s stay pending.
            keepNewest((backlogWindows + 1) * windowSamples());
        }
        changed.notify_one();
    }

    void finish()
    {
        {
            std::lock_guard lock(mutex);
            finishing = true;
        }
        changed.notify_one();
    }

    // Under the lock: one line for what was dropped since the last one.
    void logDropped()
    {
        if (droppedSamples == 0)
            return;
        liveLogger().notice("Live transcription is behind: dropped ",
            static_cast<double>(droppedSamples) / sampleRate, " s of audio before ", trimmedSec, " s");
        droppedSamples = 0;
    }

    void run()
    {
        const auto token = platform::currentCancellationToken();
        const auto wake = token.onCancel([this] {
            // Holding the mutex keeps this wake-up from falling between the worker's check of its
            // condition and its sleep, where it would be lost.
            std::lock_guard lock(mutex);
            changed.notify_all();
        });
        const size_t whole = windowSamples();
        for (;;) {
            std::vector<float> window;
            double windowStart = 0;
            bool final = false;
            {
                std::unique_lock lock(mutex);
                // An ordinary window needs both an unused append and enough samples. A single
                // append of 12 s with 5 s windows starts one window; the other 7 s wait for the
                // next append or for finish().
                changed.wait(lock, [&] {
                    return token.isCancelled() || finishing || (appendsWaiting > 0 && pending.size() >= whole);
                });
                // A cancelled transcriber starts nothing more, whatever the
                // engine did with the cancellation.
                if (token.isCancelled())
                    return;
                if (finishing) {
                    final = true;
                    // With 7 s left and 5 s windows, the oldest 2 s are dropped here and counted
                    // before logDropped() runs below.
                    keepNewest(whole);
                    if (static_cast<double>(pending.size()) / sampleRate <= kShortestLastWindow)
                        pending.clear();
                } else {
                    --appendsWaiting;
                }
                logDropped();
                const size_t end = final ? pending.size() : whole;
                window.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(end));
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(end));
                windowStart = trimmedSec;
                trimmedSec += static_cast<double>(end) / sampleRate;
                if (final)
                    trimmedSec = 0;
            }
            if (!window.empty())
                transcribe(window, windowStart);
            if (final)
                return;
        }
    }

    void transcribe(const std::vector<float>& window, double windowStart)
    {
        std::optional<TemporaryFile> file;
        std::vector<TranscribedSegment> segments;
        try {
            // If writing fails, `file` is still empty and writeTemporaryWAV() has removed its own
            // partial file. Once set, `file` deletes the window's file on each way out of this
            // method.
            file.emplace(writeTemporaryWAV(window));
            segments = engine->transcribe(file->path(), std::nullopt, language);
        } catch (const platform::CancellationError&) {
            // Passed on before the general handler can swallow it, so that it leaves run() and no
            // next window starts.
            throw;
        } catch (const std::exception&) {
            // The live transcript is a preview: the window is dropped.
            return;
        }
        // What an engine that ignored a cancellation still returns is late.
        platform::checkCancellation();
        // The engine's times count from the start of the window's file: a segment at 1.2 to 2.5 s
        // in a window that starts at 10 s is reported at 11.2 to 12.5 s.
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
            // Closed inside the try, so that an error while closing removes the file too.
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
    worker_->backlogWindows = options.backlogWindows;
    Worker* worker = worker_.get();
    // Started last, when the settings are all in place, since run() may read them at once. The
    // plain pointer stays valid because the destructor joins the task before `worker_` is freed.
    worker_->task = platform::Task([worker] { worker->run(); }, "Live transcription");
}

LiveTranscriber::LiveTranscriber(std::shared_ptr<TranscriptionEngine> engine, double sampleRate, double chunkInterval,
    std::optional<std::string> language, SegmentsHandler onSegments)
    : LiveTranscriber(std::move(engine), sampleRate, chunkInterval, std::move(language), std::move(onSegments), Options())
{
}

LiveTranscriber::~LiveTranscriber()
{
    worker_->task.cancel();
    // Joined by hand: members are destroyed in reverse order, so `mutex`, `changed` and `pending`
    // would go before `task` while run() might still be using them.
    worker_->task.join();
}

void LiveTranscriber::append(std::vector<float> samples, std::optional<double> recordingSec)
{
    worker_->add(std::move(samples), recordingSec);
}

void LiveTranscriber::finish()
{
    worker_->finish();
    worker_->task.join();
}

void LiveTranscriber::cancel()
{
    worker_->task.cancel();
}

} // namespace vondrel
