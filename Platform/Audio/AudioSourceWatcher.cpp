/*
 * Keeps a copy of the sound server's input list and queues a report when it changes. A server
 * event starts rebuild(), which asks for the default source and then for the sources; sourceListed
 * gathers them and finishRebuild publishes the result. These steps share their state under the
 * main-loop lock, while the published list has a mutex of its own. Handlers run on the delivery
 * thread, so the main loop does not wait for them.
 */
#include "Platform/Audio/AudioSourceWatcher.h"

#include "Platform/Audio/Internal/DeliveryThread.h"
#include "Platform/Audio/Internal/PulseConnection.h"

#include <atomic>
#include <mutex>

namespace platform {

// The list is rebuilt on the main-loop thread after every source or server
// event (one rebuild at a time; events during a rebuild ask for another),
// and the result is compared with the last one before anyone is told.
struct AudioSourceWatcher::Watch {
    struct Handlers {
        ChangeHandler onChange;
        FailureHandler onFailure;
    };
    // Shared with the queued reports, which may outlive the watcher when a
    // handler destroys it.
    std::shared_ptr<const Handlers> handlers;

    // Guards `current`, which sources() reads without taking the main-loop lock.
    mutable std::mutex mutex;
    std::vector<AudioInputSource> current;
    // False until the first complete list is in. The constructor waits for it, and finishRebuild
    // uses it to leave that first list unreported.
    std::atomic<bool> haveList{false};

    // Under the main-loop lock:
    bool rebuilding = false;
    bool rebuildAgain = false;
    std::string defaultSource;
    std::vector<AudioInputSource> collecting;

    DeliveryThread delivery{"audio-sources"};
    // Its callbacks use the members above, which must therefore outlive it.
    std::unique_ptr<PulseConnection> connection; // last: destroyed first

    Watch(ChangeHandler change, FailureHandler failure, const SoundServerOptions& options)
        : handlers(std::make_shared<const Handlers>(Handlers{std::move(change), std::move(failure)}))
    {
        connection = std::make_unique<PulseConnection>(options);
        {
            // Held over the whole setup, so that no event is handled before the first rebuild has
            // been started.
            PulseConnection::Lock lock(*connection);
            connection->setOnFailure([this](const std::string& reason) {
                auto error = std::make_exception_ptr(
                    SoundServerError(SoundServerError::Kind::connectionLost, {}, reason));
                delivery.post([handlers = handlers, error] {
                    if (handlers->onFailure)
                        handlers->onFailure(error);
                });
                // The failure is the last report: whatever is posted after this is ignored.
                delivery.finish();
            });
            pa_context_set_subscribe_callback(connection->context(), &Watch::serverEvent, this);
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
            // Dropping the reference does not cancel the request, which goes on by itself.
            if (pa_operation* operation = pa_context_subscribe(connection->context(), mask, nullptr, nullptr))
                pa_operation_unref(operation);
            rebuild();
        }
        connection->waitUntil([this] { return haveList.load(); });
    }

    static void serverEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* self)
    {
        static_cast<Watch*>(self)->rebuild();
    }

    void rebuild()
    {
        // However many events arrive during a rebuild, a single further one covers them, since it
        // reads the server's state afresh.
        if (rebuilding) {
            rebuildAgain = true;
            return;
        }
        rebuilding = true;
        pa_operation* operation = pa_context_get_server_info(
            connection->context(),
            [](pa_context* context, const pa_server_info* info, void* self) {
                auto* watch = static_cast<Watch*>(self);
                // The default comes before the list because each source is compared with it as it
                // arrives. The name is copied, as the server info is valid only during the
                // callback.
                watch->defaultSource = info && info->default_source_name ? info->default_source_name : "";
                // Drops what an earlier rebuild may have gathered before it failed.
                watch->collecting.clear();
                pa_operation* list = pa_context_get_source_info_list(context, &Watch::sourceListed, self);
                if (list)
                    pa_operation_unref(list);
                else
                    watch->rebuilding = false;
            },
            this);
        if (operation)
            pa_operation_unref(operation);
        else
            rebuilding = false;
    }

    static void sourceListed(pa_context*, const pa_source_info* info, int last, void* self)
    {
        auto* watch = static_cast<Watch*>(self);
        // Called once per source with `last` 0, then a final time without a source: `last` is
        // positive at the end of the list and negative on an error.
        if (info && last == 0) {
            // The monitor of an output carries what that output plays, so it is not listed as an
            // input.
            if (info->monitor_of_sink == PA_INVALID_INDEX) {
                watch->collecting.push_back({
                    info->index,
                    info->name ? info->name : "",
                    info->description ? info->description : "",
                    {static_cast<double>(info->sample_spec.rate), info->sample_spec.channels},
                    info->name && watch->defaultSource == info->name,
                });
            }
            return;
        }
        watch->finishRebuild(last > 0);
    }

    void finishRebuild(bool complete)
    {
        rebuilding = false;
        if (complete) {
            // Must be read before complete() below sets haveList.
            const bool first = !haveList;
            bool changed = false;
            {
                std::lock_guard lock(mutex);
                // The order counts too: the same inputs in another order are a change.
                changed = collecting != current;
                current = collecting;
            }
            connection->complete([&] { haveList = true; });
            // The report takes its own copy of the list, since the next rebuild clears
            // `collecting`, and does not touch the Watch, which may be gone by then.
            if (changed && !first)
                delivery.post([handlers = handlers, sources = collecting] {
                    if (handlers->onChange)
                        handlers->onChange(sources);
                });
        }
        // Done after a failed rebuild as well, so an event that came meanwhile is not lost.
        if (rebuildAgain) {
            rebuildAgain = false;
            rebuild();
        }
    }
};

AudioSourceWatcher::AudioSourceWatcher(ChangeHandler onChange, FailureHandler onFailure, SoundServerOptions options)
    : watch_(std::make_unique<Watch>(std::move(onChange), std::move(onFailure), options))
{
}

AudioSourceWatcher::~AudioSourceWatcher()
{
    // No event after this point reaches the handlers: the connection stops
    // first, then what is queued is delivered. Closed in place, not reset: a
    // callback running meanwhile still reaches the connection through it.
    watch_->connection->close();
    // Called from a handler this returns at once, and the delivery thread ends by itself after the
    // queued work.
    watch_->delivery.join();
}

std::vector<AudioInputSource> AudioSourceWatcher::sources() const
{
    std::lock_guard lock(watch_->mutex);
    return watch_->current;
}

std::vector<AudioInputSource> listAudioInputSources(SoundServerOptions options)
{
    // The constructor returns with the first list in place, so the temporary watcher can be asked
    // at once; it closes at the end of the statement.
    return AudioSourceWatcher({}, {}, std::move(options)).sources();
}

bool systemAudioAvailable(SoundServerOptions options)
{
    try {
        PulseConnection connection(options);
        auto defaults = connection.defaults();
        return !defaults.sink.empty() && !connection.monitorOf(defaults.sink).empty();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace platform
