/*
 * Runs a streaming speaker model behind two mutexes: one guards the loaded model and its loading
 * status, the other the live queue. Submitted buffers, resets and idle markers all become queue
 * entries, which a single worker, started with the first entry, handles in order through the
 * owner's virtual process(). Loading runs in a separate task that publishes the model only once it
 * is initialised; until then the default process() answers with no speaker. Destruction ends the
 * loading task first, then the worker.
 */
#include "VondrelMac/Diarization/StreamingDiarizer.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimelineUpdate.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerModels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace vondrel {

namespace {

const platform::Logger& diarizerLogger()
{
    static const platform::Logger value(logSubsystem, "StreamingDiarizer");
    return value;
}

zerrant::SortformerModels loadDefaultModels(const zerrant::DownloadUtils::ProgressHandler& progress)
{
    return zerrant::SortformerModels::load(zerrant::SortformerConfig::defaultConfig(), std::nullopt,
        platform::ComputeUnits::all, progress);
}

// One entry of the live queue: a buffer, a reset, or a marker someone waits for.
struct LiveItem {
    enum class Kind {
        buffer,
        reset,
        marker
    };
    Kind kind = Kind::buffer;
    std::vector<float> samples;
    double sampleRate = 0;
    StreamingDiarizer::SpeakerHandler onSpeaker;
    uint64_t generation = 0;
    std::shared_ptr<std::promise<void>> reached;

    // 4800 samples at 48000 Hz count as 0.1 s. A rate of zero or less counts as 0 s, which avoids
    // the division and leaves the backlog total unchanged.
    double seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0; }
};

} // namespace

struct StreamingDiarizer::State {
    Loader loader;

    mutable std::mutex mutex;
    std::shared_ptr<zerrant::SortformerDiarizer> diarizer;
    bool isAvailable = false;
    bool isDownloading = false;
    std::optional<std::string> statusMessage;
    platform::Task loading;

    // The live queue and its worker, started with the first entry. When the
    // model is slower than real time the oldest buffers go: the shown
    // speaker stays current and memory stays flat.
    double liveBacklogSeconds = 0;
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<LiveItem> queue;
    double queuedSeconds = 0;
    size_t droppedBuffers = 0;
    bool liveWorkEnded = false;
    platform::Task worker;
    // Buffers queued before the latest reset are skipped.
    std::atomic<uint64_t> generation{0};

    void report(const zerrant::DownloadUtils::DownloadProgress& progress)
    {
        using Phase = zerrant::DownloadUtils::DownloadPhase::Kind;
        std::lock_guard lock(mutex);
        // Reports that come after loading has ended change nothing.
        if (!isDownloading)
            return;
        // The percentage is cut, not rounded: 0.427 shows 42% and 0.999 still shows 99%. Listing
        // keeps the message that was there before.
        switch (progress.phase.kind) {
        case Phase::downloading:
            statusMessage = "Downloading live speaker model… "
                + std::to_string(static_cast<int64_t>(std::trunc(progress.fractionCompleted * 100))) + "%";
            break;
        case Phase::compiling: statusMessage = "Compiling live speaker model…"; break;
        case Phase::listing: break;
        }
    }

    void enqueue(LiveItem item)
    {
        {
            std::lock_guard lock(queueMutex);
            // Checked under the lock that endLiveWork() sets the flag under, so no entry or worker
            // can appear after shutdown. A marker is fulfilled at once, or its waiter would block
            // forever.
            if (liveWorkEnded) {
                if (item.reached)
                    item.reached->set_value();
                return;
            }
            if (!worker.isValid())
                worker = platform::Task([this] { runLiveWork(); }, "Live speaker detection");
            if (item.kind == LiveItem::Kind::buffer) {
                queuedSeconds += item.seconds();
                // The new buffer is counted before it is queued. With a limit of 2 s and four 0.5
                // s buffers waiting, a fifth makes 2.5 s, so the oldest goes and the total is 2 s
                // again. Resets and markers are passed over, never dropped. A buffer longer than
                // the whole limit empties the queue of buffers and is still queued itself.
                while (queuedSeconds > liveBacklogSeconds) {
                    const auto oldest = std::find_if(queue.begin(), queue.end(),
                        [](const LiveItem& queued) { return queued.kind == LiveItem::Kind::buffer; });
                    if (oldest == queue.end())
                        break;
                    // Only the first drop of a backlog is logged here; the worker logs the total
                    // once the queue is empty.
                    if (droppedBuffers++ == 0)
                        diarizerLogger().notice("Live speaker detection is behind: dropping the oldest buffers");
                    queuedSeconds -= oldest->seconds();
                    queue.erase(oldest);
                }
            }
            queue.push_back(std::move(item));
        }
        queueChanged.notify_one();
    }

    void runLiveWork()
    {
        const auto token = platform::currentCancellationToken();
        // Taking the lock before notifying closes the gap between the worker's check of the
        // condition and its sleep; a cancellation falling there would otherwise go unnoticed.
        const auto wake = token.onCancel([this] {
            std::lock_guard lock(queueMutex);
            queueChanged.notify_all();
        });
        for (;;) {
            LiveItem item;
            {
                std::unique_lock lock(queueMutex);
                queueChanged.wait(lock, [&] { return !queue.empty() || token.isCancelled(); });
                if (token.isCancelled())
                    return;
                item = std::move(queue.front());
                queue.pop_front();
                if (queue.empty())
                    queuedSeconds = 0; // no rounding left over
                else if (item.kind == LiveItem::Kind::buffer)
                    queuedSeconds -= item.seconds();
                if (queue.empty() && droppedBuffers > 0) {
                    diarizerLogger().notice("Live speaker detection caught up after dropping ", droppedBuffers, " buffers");
                    droppedBuffers = 0;
                }
            }
            // Handled with the queue unlocked, so a capturing thread in submit() does not wait for
            // the model.
            handle(item);
        }
    }

    // The adapter whose process() the worker calls; set while it lives.
    StreamingDiarizer* owner = nullptr;

    void handle(LiveItem& item);
    std::optional<int64_t> process(std::span<const float> samples, double sampleRate);
};

std::optional<int64_t> StreamingDiarizer::State::process(std::span<const float> samples, double sampleRate)
{
    std::shared_ptr<zerrant::SortformerDiarizer> ready;
    {
        std::lock_guard lock(mutex);
        if (!isAvailable || !diarizer)
            return std::nullopt;
        // The copied pointer keeps the diarizer alive and lets the model run without the mutex, so
        // status queries stay quick during inference.
        ready = diarizer;
    }
    try {
        ready->addAudio(samples, sampleRate);
        const auto update = ready->process();
        return update ? speakerSlot(*update) : std::nullopt;
    } catch (const platform::CancellationError&) {
        // Cancellation is no failed buffer: it passes on and, when the worker made the call, ends
        // its loop.
        throw;
    } catch (const std::exception& error) {
        diarizerLogger().error("Vondrel: Streaming diarization error: ", error.what());
        return std::nullopt;
    }
}

void StreamingDiarizer::State::handle(LiveItem& item)
{
    switch (item.kind) {
    case LiveItem::Kind::buffer:
        // A buffer stamped before the latest resetStream() is skipped here, so stale audio costs
        // no inference while the worker moves on to the reset entry.
        if (item.generation != generation.load())
            return;
        if (const auto slot = owner->process(item.samples, item.sampleRate); slot && item.onSpeaker)
            item.onSpeaker(*slot);
        return;
    case LiveItem::Kind::reset: {
        std::shared_ptr<zerrant::SortformerDiarizer> loaded;
        {
            std::lock_guard lock(mutex);
            loaded = diarizer;
        }
        // Without a loaded model there is no stream state to clear. Running on the worker places
        // the reset between two buffers, not inside the worker's processing of one.
        if (loaded)
            loaded->reset();
        return;
    }
    case LiveItem::Kind::marker: item.reached->set_value(); return;
    }
}

StreamingDiarizer::StreamingDiarizer(Loader loader, double liveBacklogSeconds)
    : state_(std::make_shared<State>())
{
    state_->loader = loader ? std::move(loader) : Loader(loadDefaultModels);
    state_->liveBacklogSeconds = liveBacklogSeconds;
    // The raw pointer stays valid because the class can be neither copied nor moved, and the
    // destructor joins the worker before the object goes.
    state_->owner = this;
}

StreamingDiarizer::~StreamingDiarizer()
{
    // Both tasks use the state; they end before it goes.
    platform::Task loading;
    {
        std::lock_guard lock(state_->mutex);
        // Only the handle is taken under the lock. The task needs the same mutex to report
        // progress and to finish, so joining it with the lock held could deadlock.
        loading = std::move(state_->loading);
    }
    loading.cancel();
    loading.join();
    endLiveWork();
}

void StreamingDiarizer::endLiveWork()
{
    platform::Task worker;
    std::deque<LiveItem> dropped;
    {
        std::lock_guard lock(state_->queueMutex);
        // Set before the worker is stopped, so that a concurrent submit() cannot start a new one
        // after the handle has been taken.
        state_->liveWorkEnded = true;
        worker = std::move(state_->worker);
    }
    // The worker waits on the queue's lock: joined outside it.
    worker.cancel();
    worker.join();
    std::lock_guard lock(state_->queueMutex);
    dropped = std::move(state_->queue);
    state_->queue.clear();
    // Whoever waits for the queue to be worked off is let go.
    for (auto& item : dropped)
        if (item.reached)
            item.reached->set_value();
}

void StreamingDiarizer::prepare()
{
    // A failed attempt's task has ended; it is joined outside the lock.
    platform::Task previous;
    // Declared after the previous task's handle on purpose: locals are destroyed in reverse, so
    // the mutex is released before that handle goes.
    std::lock_guard lock(state_->mutex);
    if (state_->isAvailable || state_->isDownloading)
        return;
    state_->isDownloading = true;
    state_->statusMessage = "Preparing live speaker detection…";
    previous = std::move(state_->loading);
    // The task holds the state weakly because the state owns the task; a shared pointer here would
    // make a cycle. Each step locks it only briefly, and the loader is copied so that the long
    // load runs without holding the state.
    state_->loading = platform::Task(
        [weak = std::weak_ptr<State>(state_)] {
            const auto loader = [&] {
                auto state = weak.lock();
                return state ? state->loader : Loader();
            }();
            if (!loader)
                return;
            // Every outcome ends here. The model and the flags change under one lock, so no reader
            // sees a model available and downloading at once. A null model clears both flags,
            // which lets the next prepare() start again.
            auto finish = [&weak](std::shared_ptr<zerrant::SortformerDiarizer> ready) {
                auto state = weak.lock();
                if (!state)
                    return;
                std::lock_guard lock(state->mutex);
                state->diarizer = std::move(ready);
                state->isAvailable = state->diarizer != nullptr;
                state->isDownloading = false;
                state->statusMessage.reset();
            };
            try {
                auto ready = std::make_shared<zerrant::SortformerDiarizer>(zerrant::SortformerConfig::defaultConfig(),
                    zerrant::DiarizerTimelineConfig::defaultConfig());
                ready->initialize(loader([&weak](const zerrant::DownloadUtils::DownloadProgress& progress) {
                    if (auto state = weak.lock())
                        state->report(progress);
                }));
                // Published only after initialize() has returned, so process() cannot reach a
                // half-built diarizer.
                finish(std::move(ready));
            } catch (const platform::CancellationError&) {
                finish(nullptr);
                throw;
            } catch (const std::exception& error) {
                diarizerLogger().error("Vondrel: Sortformer model download failed: ", error.what());
                finish(nullptr);
            }
        },
        "Live speaker model");
}

std::optional<int64_t> StreamingDiarizer::process(std::span<const float> samples, double sampleRate)
{
    return state_->process(samples, sampleRate);
}

bool StreamingDiarizer::isAvailable() const
{
    std::lock_guard lock(state_->mutex);
    return state_->isAvailable;
}

bool StreamingDiarizer::isDownloading() const
{
    std::lock_guard lock(state_->mutex);
    return state_->isDownloading;
}

std::optional<std::string> StreamingDiarizer::statusMessage() const
{
    std::lock_guard lock(state_->mutex);
    return state_->statusMessage;
}

std::shared_ptr<zerrant::SortformerDiarizer> StreamingDiarizer::diarizer() const
{
    std::lock_guard lock(state_->mutex);
    return state_->diarizer;
}

void StreamingDiarizer::submit(std::vector<float> samples, double sampleRate, SpeakerHandler onSpeaker)
{
    LiveItem item;
    item.samples = std::move(samples);
    item.sampleRate = sampleRate;
    item.onSpeaker = std::move(onSpeaker);
    // The stamp is taken at submission, not when the worker gets to the buffer; that is what lets
    // a later reset outdate it.
    item.generation = state_->generation.load();
    state_->enqueue(std::move(item));
}

void StreamingDiarizer::resetStream()
{
    // Raised before the reset is queued, so buffers already waiting become stale at once. A buffer
    // the worker has begun still finishes, and may still report its slot.
    state_->generation.fetch_add(1);
    LiveItem item;
    item.kind = LiveItem::Kind::reset;
    state_->enqueue(std::move(item));
}

// Must not be called from a speaker handler: that runs on the worker, which would then wait for a
// marker only it can reach.
void StreamingDiarizer::waitUntilIdle()
{
    LiveItem item;
    item.kind = LiveItem::Kind::marker;
    item.reached = std::make_shared<std::promise<void>>();
    // The future is fetched first, because moving the entry into the queue leaves its promise
    // pointer null.
    auto reached = item.reached->get_future();
    state_->enqueue(std::move(item));
    reached.wait();
}

std::optional<int64_t> StreamingDiarizer::speakerSlot(const zerrant::DiarizerTimelineUpdate& update)
{
    // Finalized segments win even when tentative ones exist: a last finalized speaker of 1 and a
    // last tentative one of 2 give 1.
    if (!update.finalizedSegments.empty())
        return update.finalizedSegments.back().speakerIndex;
    if (!update.tentativeSegments.empty())
        return update.tentativeSegments.back().speakerIndex;
    return std::nullopt;
}

} // namespace vondrel
