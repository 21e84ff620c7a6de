#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Shared cancellation state of one task. Copies refer to the same state.
// A default-constructed token is never cancelled unless `cancel()` is called on it.
class CancellationToken {
public:
    CancellationToken();

    void cancel();
    bool isCancelled() const;

    // Blocks until the deadline passes or the token is cancelled; returns
    // true when cancelled. Wakes at once on cancellation.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const;
    bool waitFor(std::chrono::steady_clock::duration duration) const;

    // Runs `callback` once on cancellation (at once if already cancelled).
    // The callback is dropped when the returned handle is destroyed, so code
    // that blocks in a library can register an interrupt for its own scope.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&&) noexcept = default;
        Registration& operator=(Registration&&) noexcept;
        ~Registration();
        void reset();

    private:
        friend class CancellationToken;
        std::weak_ptr<struct CancellationState> state_;
        uint64_t id_ = 0;
    };
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

    // Tokens sharing one state.
    bool operator==(const CancellationToken&) const = default;

private:
    std::shared_ptr<struct CancellationState> state_;
};

// The token of the task running on this thread; a fresh, never-cancelled
// token when the thread runs no task.
CancellationToken currentCancellationToken();

// True when the current task has been cancelled.
bool isCancelled();

// Throws CancellationError when the current task has been cancelled.
void checkCancellation();

// Makes `token` the current token of this thread for the life of the scope
// (worker pools and callbacks that run on behalf of a task use this).
class ScopedCancellationToken {
public:
    explicit ScopedCancellationToken(CancellationToken token);
    ~ScopedCancellationToken();
    ScopedCancellationToken(const ScopedCancellationToken&) = delete;
    ScopedCancellationToken& operator=(const ScopedCancellationToken&) = delete;

private:
    CancellationToken* previous_;
    CancellationToken token_;
};

} // namespace platform
