#pragma once

#include "Platform/Concurrency/Task.h"

#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <string>

namespace vondrel {

// The background tasks that one owner (the application state) starts and
// forgets: each runs on a worker thread of its own; all are cancelled and
// joined when the owner goes. Used from the GUI thread.
class BackgroundTasks {
public:
    BackgroundTasks() = default;
    ~BackgroundTasks();
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // Exceptions that escape `body` are logged and dropped. After close()
    // the body is dropped unrun.
    void start(std::string name, std::function<void()> body);

    // Cancels every running task and waits for all of them.
    void cancelAll();

    // The owner's shutdown: like cancelAll(), and work that the shutdown
    // itself still asks for (a signal delivered while the owner's parts
    // go) never starts, so no task outlives what it refers to.
    void close();

    // Number of tasks not yet finished.
    size_t running();

    // Keeps the GUI thread's event loop turning until every task has finished
    // and the work they queued for the GUI thread has run; false on timeout.
    // For tests and shutdown.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

private:
    void reap();

    std::mutex mutex_;
    std::list<platform::Task> tasks_;
    bool closed_ = false;
};

} // namespace vondrel
