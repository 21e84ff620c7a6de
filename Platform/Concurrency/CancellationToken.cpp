/*
 * Implements cooperative cancellation: a state block shared by the copies of a token holds the
 * flag, and cancel() sets it, wakes the waiters and then runs the registered callbacks on its own
 * thread, in order of registration. A Registration refers to that state weakly and drops its
 * callback when reset. A thread-local pointer, set by ScopedCancellationToken, tells the free
 * functions which token applies to the running thread.
 */
#include "Platform/Concurrency/CancellationToken.h"

#include "Platform/Concurrency/CancellationError.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

struct CancellationState {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    uint64_t nextId = 1;
    std::map<uint64_t, std::function<void()>> callbacks;
    // Ids start at 1, so 0 means that no callback is running or, in a Registration, that there is
    // nothing to drop.
    uint64_t runningId = 0;
    std::thread::id runningThread;
};

CancellationToken::CancellationToken()
    : state_(std::make_shared<CancellationState>())
{
}

void CancellationToken::cancel()
{
    std::unique_lock lock(state_->mutex);
    if (state_->cancelled)
        return;
    state_->cancelled = true;
    state_->changed.notify_all();
    state_->runningThread = std::this_thread::get_id();
    while (!state_->callbacks.empty()) {
        // Taking the entry out before the call makes it run only once, and running it unlocked
        // lets it use this token without deadlocking on the mutex.
        auto node = state_->callbacks.extract(state_->callbacks.begin());
        state_->runningId = node.key();
        lock.unlock();
        node.mapped()();
        lock.lock();
    }
    state_->runningId = 0;
    state_->changed.notify_all();
}

bool CancellationToken::isCancelled() const
{
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

bool CancellationToken::waitUntil(std::chrono::steady_clock::time_point deadline) const
{
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_until(lock, deadline, [&] { return state_->cancelled; });
    return state_->cancelled;
}

bool CancellationToken::waitFor(std::chrono::steady_clock::duration duration) const
{
    return waitUntil(std::chrono::steady_clock::now() + duration);
}

CancellationToken::Registration CancellationToken::onCancel(std::function<void()> callback) const
{
    std::unique_lock lock(state_->mutex);
    if (state_->cancelled) {
        lock.unlock();
        callback();
        return {};
    }
    Registration registration;
    registration.state_ = state_;
    registration.id_ = state_->nextId++;
    state_->callbacks.emplace(registration.id_, std::move(callback));
    return registration;
}

CancellationToken::Registration& CancellationToken::Registration::operator=(Registration&& other) noexcept
{
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

CancellationToken::Registration::~Registration()
{
    reset();
}

void CancellationToken::Registration::reset()
{
    auto state = state_.lock();
    state_.reset();
    if (!state || id_ == 0)
        return;
    std::unique_lock lock(state->mutex);
    // Nothing erased means that cancel() has already taken the callback out. A callback that
    // resets its own handle runs on the cancelling thread and must not wait for itself.
    if (state->callbacks.erase(id_) == 0 && state->runningThread != std::this_thread::get_id()) {
        // The callback may be running on the cancelling thread: whatever it
        // touches must outlive it, so wait for it to return.
        const uint64_t id = id_;
        state->changed.wait(lock, [&] { return state->runningId != id; });
    }
    id_ = 0;
}

namespace {
thread_local CancellationToken* tCurrent = nullptr;
}

CancellationToken currentCancellationToken()
{
    if (tCurrent)
        return *tCurrent;
    // Made once per thread, so calls outside a task share one state.
    static thread_local CancellationToken detached;
    return detached;
}

bool isCancelled()
{
    return tCurrent && tCurrent->isCancelled();
}

void checkCancellation()
{
    if (isCancelled())
        throw CancellationError();
}

ScopedCancellationToken::ScopedCancellationToken(CancellationToken token)
    : previous_(tCurrent)
    , token_(std::move(token))
{
    // Scopes on one thread must end in reverse order of creation, as each restores the pointer it
    // found.
    tCurrent = &token_;
}

ScopedCancellationToken::~ScopedCancellationToken()
{
    tCurrent = previous_;
}

} // namespace platform
