/*
 * Runs one PulseAudio client context on libpulse's own thread and turns its callbacks into
 * blocking calls. The constructor connects and waits for the ready state; after that each query
 * sends its request under the main-loop lock, lets go of the lock, and sleeps on a condition
 * variable until a callback delivers the answer through complete(). Two locks are in play: the
 * main-loop lock guards libpulse objects, and replyMutex_ guards the ready and failed flags and
 * the replies. Callbacks take replyMutex_ while the main-loop lock is held, so no thread may take
 * the two in the opposite order.
 */
#include "Platform/Audio/Internal/PulseConnection.h"

#include "Platform/Audio/SoundServerError.h"

#include <chrono>

namespace platform {

PulseConnection::Lock::Lock(const PulseConnection& connection)
    : mainloop_(connection.mainloop_)
{
    pa_threaded_mainloop_lock(mainloop_);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(mainloop_);
}

PulseConnection::PulseConnection(const SoundServerOptions& options)
    : options_(options)
{
    mainloop_ = pa_threaded_mainloop_new();
    if (!mainloop_)
        throw SoundServerError(SoundServerError::Kind::serverUnavailable, {}, "cannot create the client main loop");
    pa_threaded_mainloop_set_name(mainloop_, "pulse-client");
    try {
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, options.applicationName.c_str());
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "duz.tolvane.vondrel");
        context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop_), options.applicationName.c_str(),
            properties);
        pa_proplist_free(properties);
        if (!context_)
            throw SoundServerError(SoundServerError::Kind::serverUnavailable, {}, "cannot create the client context");
        // Registered before the thread starts, so no state change can slip past and no lock is
        // needed yet.
        pa_context_set_state_callback(context_, &PulseConnection::stateChanged, this);
        if (pa_threaded_mainloop_start(mainloop_) < 0)
            throw SoundServerError(SoundServerError::Kind::serverUnavailable, {}, "cannot start the client main loop");
        {
            // From here the main-loop thread is running, so the context may be touched only under
            // the lock. The scope ends before the wait below, because the callback that sets
            // ready_ needs that lock too.
            Lock lock(*this);
            // Never start a server: a missing one is reported, not spawned.
            if (pa_context_connect(context_, options.server ? options.server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN,
                    nullptr)
                < 0)
                throw SoundServerError(SoundServerError::Kind::serverUnavailable, {},
                    pa_strerror(pa_context_errno(context_)));
        }
        try {
            waitUntil([this] { return ready_; });
        } catch (const SoundServerError& error) {
            // Both a timeout and a refused connection mean: no usable server.
            throw SoundServerError(SoundServerError::Kind::serverUnavailable, {}, error.detail());
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the partly built
        // connection is taken down here. close() copes with a context that was never created.
        close();
        throw;
    }
}

PulseConnection::~PulseConnection()
{
    close();
}

// Calling it twice is harmless: the first call leaves mainloop_ null and the second returns at
// once, which is what happens when the destructor follows an explicit close.
void PulseConnection::close()
{
    if (!mainloop_)
        return;
    if (context_) {
        Lock lock(*this);
        // The callbacks go first, because disconnecting moves the context to the terminated state;
        // stateChanged() would otherwise take a deliberate close for a failure and call
        // onFailure_.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    // Stopping joins the thread, which may itself need the main-loop lock to finish, so the Lock
    // above has to be out of scope by now.
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
    mainloop_ = nullptr;
}

void PulseConnection::stateChanged(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        connection->complete([connection] { connection->ready_ = true; });
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        const std::string reason = pa_strerror(pa_context_errno(context));
        bool wasReady = false;
        connection->complete([&] {
            // Read in the same step that sets failed_. A failure while still connecting leaves
            // wasReady false and is reported only by the exception from the constructor.
            wasReady = connection->ready_;
            connection->failed_ = true;
            connection->failure_ = reason;
        });
        // Called after complete() has released replyMutex_, so the handler may call failed(). The
        // main-loop lock is still held, and a handler that waited for a reply here would block the
        // very thread that delivers it.
        if (wasReady && connection->onFailure_)
            connection->onFailure_(reason);
        break;
    }
    default:
        break;
    }
}

void PulseConnection::complete(const std::function<void()>& change)
{
    {
        std::lock_guard lock(replyMutex_);
        change();
    }
    replied_.notify_all();
}

// The caller must not hold the main-loop lock, or the callback being waited for could not run.
// Once failed_ is set it stays set, so later waits end at once with connectionLost unless their
// answer is already there.
void PulseConnection::waitUntil(const std::function<bool()>& ready, const std::function<void()>& cancel)
{
    std::unique_lock lock(replyMutex_);
    const bool answered = replied_.wait_for(lock, options_.timeout, [&] { return ready() || failed_; });
    // The wait also ends on failure, so ready() is asked again. An answer that arrived before the
    // connection failed still counts as success.
    if (answered && ready())
        return;
    const bool lost = failed_;
    const std::string reason = lost ? failure_ : "the sound server did not answer";
    // Released before the main-loop lock is taken, since callbacks take the two the other way
    // round and both threads could block for ever.
    lock.unlock();
    if (cancel) {
        Lock mainloopLock(*this);
        cancel();
    }
    throw SoundServerError(lost ? SoundServerError::Kind::connectionLost : SoundServerError::Kind::serverUnavailable, {},
        reason);
}

void PulseConnection::waitFor(pa_operation* operation, const std::function<bool()>& ready)
{
    if (!operation)
        throw SoundServerError(SoundServerError::Kind::connectionLost, {}, lastError());
    // Cancelling keeps the callback from running later with a pointer to a reply that no longer
    // exists. waitUntil() calls this before it throws, while the caller's reply is still alive.
    auto release = [operation] {
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
    };
    waitUntil(ready, release);
    Lock lock(*this);
    pa_operation_unref(operation);
}

void PulseConnection::setOnFailure(std::function<void(const std::string&)> handler)
{
    onFailure_ = std::move(handler);
}

namespace {

// A question to the server whose answer a callback fills in.
template <typename Value>
struct Reply {
    PulseConnection* connection;
    bool done = false;
    Value value{};

    // From the callback: `fill` runs under the reply mutex; `last` ends it.
    template <typename Fill>
    void answer(bool last, Fill fill)
    {
        connection->complete([&] {
            fill(value);
            if (last)
                done = true;
        });
    }
};

// Sends the request built by `send` (given the reply as its callback data)
// and waits for the answer.
template <typename Value, typename Send>
Value ask(PulseConnection& connection, Send send)
{
    // Lives on this stack frame while callbacks write to it through a raw pointer, so this
    // function may leave only when the operation has finished or been cancelled.
    Reply<Value> reply{&connection};
    pa_operation* operation;
    {
        PulseConnection::Lock lock(connection);
        operation = send(static_cast<void*>(&reply));
    }
    connection.waitFor(operation, [&] { return reply.done; });
    // Needs no lock: done was seen under the reply mutex, and the callback that set it was the
    // last to touch the value.
    return reply.value;
}

} // namespace

PulseConnection::Defaults PulseConnection::defaults()
{
    return ask<Defaults>(*this, [this](void* reply) {
        return pa_context_get_server_info(
            context_,
            [](pa_context*, const pa_server_info* info, void* data) {
                static_cast<Reply<Defaults>*>(data)->answer(true, [&](Defaults& defaults) {
                    // With no info the names stay empty, but the reply is still marked done so the
                    // caller does not wait for the timeout.
                    if (!info)
                        return;
                    defaults.sink = info->default_sink_name ? info->default_sink_name : "";
                    defaults.source = info->default_source_name ? info->default_source_name : "";
                });
            },
            reply);
    });
}

std::string PulseConnection::monitorOf(const std::string& sink)
{
    return ask<std::string>(*this, [&](void* reply) {
        return pa_context_get_sink_info_by_name(
            context_, sink.c_str(),
            [](pa_context*, const pa_sink_info* info, int last, void* data) {
                // libpulse calls this once per match with last at 0, then once more without info
                // and with last above 0, or below 0 on an error such as an unknown name. Any
                // non-zero value ends the wait, so an unknown output gives an empty string.
                static_cast<Reply<std::string>*>(data)->answer(last != 0, [&](std::string& monitor) {
                    if (info && info->monitor_source_name)
                        monitor = info->monitor_source_name;
                });
            },
            reply);
    });
}

bool PulseConnection::isInput(const std::string& source)
{
    return ask<bool>(*this, [&](void* reply) {
        return pa_context_get_source_info_by_name(
            context_, source.c_str(),
            [](pa_context*, const pa_source_info* info, int last, void* data) {
                static_cast<Reply<bool>*>(data)->answer(last != 0, [&](bool& input) {
                    // A monitor source carries the index of its output here; a real input has
                    // PA_INVALID_INDEX. An unknown source never reaches this line with info, so
                    // the result stays false.
                    if (info && info->monitor_of_sink == PA_INVALID_INDEX)
                        input = true;
                });
            },
            reply);
    });
}

bool PulseConnection::failed() const
{
    std::lock_guard lock(replyMutex_);
    return failed_;
}

std::string PulseConnection::lastError() const
{
    Lock lock(*this);
    return pa_strerror(pa_context_errno(context_));
}

} // namespace platform
