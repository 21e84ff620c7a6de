#pragma once

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "VondrelCore/Threading/MainThread.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace vondrel {

// Runs `work` on the GUI thread through `context` and waits for its result,
// so that a background task can touch main-thread state in order, step by
// step. Called on the GUI thread it runs `work` at once. Throws what `work`
// throws, and CancellationError when the current task is cancelled or
// `context` is destroyed before `work` ran (the GUI thread never waits for a
// task that waits for it). Once it throws, `work` never runs: it may refer
// to the caller's stack.
template <typename Work>
auto callOnMainThread(QObject* context, Work work) -> std::invoke_result_t<Work>
{
    using Result = std::invoke_result_t<Work>;
    if (isMainThread())
        return work();

    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool abandoned = false;
        // The work has begun on the GUI thread.
        bool running = false;
        // The waiter left on cancellation: the work, which may refer to its
        // stack, must not run any more.
        bool withdrawn = false;
        std::exception_ptr error;
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    };
    auto state = std::make_shared<State>();

    // Runs (or is dropped) on the GUI thread; a guard object tells the
    // waiter when the call was dropped with its context.
    struct DropGuard {
        explicit DropGuard(std::shared_ptr<State> s)
            : state(std::move(s))
        {
        }
        DropGuard(const DropGuard&) = delete;
        DropGuard& operator=(const DropGuard&) = delete;
        std::shared_ptr<State> state;
        ~DropGuard()
        {
            std::lock_guard lock(state->mutex);
            if (!state->done) {
                state->abandoned = true;
                state->changed.notify_all();
            }
        }
    };
    auto guard = std::make_shared<DropGuard>(state);
    runOnMainThread(context, [state, guard, work = std::move(work)]() mutable {
        {
            std::lock_guard lock(state->mutex);
            if (state->withdrawn)
                return;
            state->running = true;
        }
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                state->value.emplace(work());
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->changed.notify_all();
    });
    guard.reset();

    const auto token = platform::currentCancellationToken();
    auto interrupt = token.onCancel([state] {
        std::lock_guard lock(state->mutex);
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->done || state->abandoned || token.isCancelled(); });
    // Work that has begun ends before the references it holds go.
    if (state->running)
        state->changed.wait(lock, [&] { return state->done; });
    if (!state->done) {
        state->withdrawn = true;
        throw platform::CancellationError();
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*state->value);
}

} // namespace vondrel
