#pragma once

#include "Platform/Concurrency/CancellationToken.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace platform {

// A worker thread with cooperative cancellation. The body runs with the task's
// token as the current token, so any depth of code can call
// checkCancellation(). Destroying or reassigning a running task cancels it
// and waits for it to finish.
class Task {
public:
    Task() = default;
    // Any callable, move-only ones included.
    template <typename Body, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Body>, Task>>>
    explicit Task(Body&& body, std::string name = {})
    {
        auto held = std::make_shared<std::decay_t<Body>>(std::forward<Body>(body));
        start([held] { (*held)(); }, std::move(name));
    }
    Task(Task&& other) noexcept;
    Task& operator=(Task&& other) noexcept;
    ~Task();

    bool isValid() const { return state_ != nullptr; }
    void cancel();
    bool isCancelled() const;
    bool isFinished() const;
    CancellationToken token() const;
    const std::string& name() const;

    // Waits for the body to return; rethrows what it threw
    // (CancellationError included).
    void wait();
    // Waits without rethrowing.
    void join();
    // What the body threw, once finished; null when it returned normally.
    std::exception_ptr error() const;

private:
    void start(std::function<void()> body, std::string name);

    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace platform
