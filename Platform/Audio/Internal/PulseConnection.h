#pragma once

#include "Platform/Audio/SoundServerOptions.h"

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

// Private to the audio layer: one client connection to the sound server on
// a thread of its own (libpulse's threaded main loop).
//
// libpulse calls back on that thread with the main-loop lock held; every
// other thread takes the lock (Lock) before touching the context or its
// streams. Callers wait for replies with waitUntil(), which never holds the
// lock and gives up after the timeout or when the connection fails, so a
// silent server cannot hang them.
class PulseConnection {
public:
    // Connects; throws SoundServerError(serverUnavailable) when there is no
    // server or it does not answer within the timeout.
    explicit PulseConnection(const SoundServerOptions& options);
    // Must not run on the main-loop thread.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return context_; }
    const SoundServerOptions& options() const { return options_; }

    class Lock {
    public:
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* mainloop_;
    };

    // Runs `change` under the reply mutex and wakes the waiters; callbacks
    // use it to hand results to a waiting caller.
    void complete(const std::function<void()>& change);
    // Waits until `ready()` (checked under the reply mutex) holds. Throws
    // SoundServerError: connectionLost when the connection fails first,
    // serverUnavailable on timeout (after which `cancel` runs under the
    // main-loop lock, to drop the request whose reply never came).
    void waitUntil(const std::function<bool()>& ready, const std::function<void()>& cancel = {});
    // Waits for an operation to finish, then releases it.
    void waitFor(pa_operation* operation, const std::function<bool()>& ready);

    // Called on the main-loop thread when an established connection fails.
    // Set under the lock.
    void setOnFailure(std::function<void(const std::string& reason)> handler);

    // The server's default output and input names (empty when it has none).
    struct Defaults {
        std::string sink;
        std::string source;
    };
    Defaults defaults();
    // The monitor source of an output; empty when the output does not exist.
    std::string monitorOf(const std::string& sink);
    // True when `source` exists and is an input, not the monitor of an output.
    bool isInput(const std::string& source);

    bool failed() const;
    std::string lastError() const; // the context's last error, under the lock

    // Disconnects and stops the main-loop thread: no callback runs after it
    // returns. The destructor closes too. Must not run on the main-loop thread.
    void close();

private:
    static void stateChanged(pa_context* context, void* self);

    SoundServerOptions options_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void(const std::string&)> onFailure_;

    mutable std::mutex replyMutex_;
    std::condition_variable replied_;
    bool ready_ = false;
    bool failed_ = false;
    std::string failure_;
};

} // namespace platform
