/*
 * Runs a body on its own thread and shares a state block between that thread and the handle. The
 * thread installs the state's token as current, runs the body, keeps what it threw and last of all
 * sets `finished`. The handle cancels through the same token, joins, and reads the error only
 * after seeing `finished`.
 */
#include "Platform/Concurrency/Task.h"

#include <atomic>
#include <pthread.h>

namespace platform {

struct Task::State {
    CancellationToken token;
    std::string name;
    std::atomic<bool> finished{false};
    std::exception_ptr error;
};

void Task::start(std::function<void()> body, std::string name)
{
    state_ = std::make_shared<State>();
    state_->name = std::move(name);
    // The thread holds its own reference to the state, which therefore outlives the handle if
    // `join` detaches.
    thread_ = std::thread([state = state_, body = std::move(body)] {
        // Linux takes at most 15 characters plus the terminator and refuses a longer name
        // outright.
        if (!state->name.empty())
            pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
        ScopedCancellationToken scope(state->token);
        try {
            body();
        } catch (...) {
            state->error = std::current_exception();
        }
        // Release pairs with the acquire in error(): whoever sees true also sees the stored
        // exception.
        state->finished.store(true, std::memory_order_release);
    });
}

Task::Task(Task&& other) noexcept
    : state_(std::move(other.state_))
    , thread_(std::move(other.thread_))
{
}

Task& Task::operator=(Task&& other) noexcept
{
    if (this != &other) {
        // The old thread must be gone first, as assigning over a joinable std::thread terminates
        // the process.
        cancel();
        join();
        state_ = std::move(other.state_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

Task::~Task()
{
    cancel();
    join();
}

void Task::cancel()
{
    if (state_)
        state_->token.cancel();
}

bool Task::isCancelled() const
{
    return state_ && state_->token.isCancelled();
}

bool Task::isFinished() const
{
    return !state_ || state_->finished.load(std::memory_order_acquire);
}

CancellationToken Task::token() const
{
    return state_ ? state_->token : CancellationToken();
}

const std::string& Task::name() const
{
    static const std::string empty;
    return state_ ? state_->name : empty;
}

void Task::join()
{
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // a task that drops its own handle cannot join itself
        else
            thread_.join();
    }
}

void Task::wait()
{
    join();
    if (auto e = error())
        std::rethrow_exception(e);
}

std::exception_ptr Task::error() const
{
    return (state_ && state_->finished.load(std::memory_order_acquire)) ? state_->error : nullptr;
}

} // namespace platform
