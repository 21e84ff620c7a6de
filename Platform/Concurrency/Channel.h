#pragma once

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

// What a bounded channel does with a value that does not fit.
enum class ChannelBuffering {
    unbounded,
    newest,
    oldest
};

namespace detail {

template <typename T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> values;
    ChannelBuffering buffering = ChannelBuffering::unbounded;
    size_t limit = 0;
    bool finished = false;
    bool consumerGone = false;
    std::exception_ptr error;
    std::function<void()> onTermination;

    void terminate(std::unique_lock<std::mutex>& lock)
    {
        auto callback = std::exchange(onTermination, nullptr);
        lock.unlock();
        if (callback)
            callback();
    }
};

} // namespace detail

template <typename T>
class ChannelReceiver;

// The producing end. Copies share the channel; when the last copy is
// destroyed without finishing, the channel finishes normally.
template <typename T>
class ChannelSender {
public:
    // Returns false when the value was not accepted: the channel is finished
    // or the consumer is gone (the producer should stop then).
    bool send(T value) const
    {
        auto& s = *owner_->state;
        std::unique_lock lock(s.mutex);
        if (s.finished || s.consumerGone)
            return false;
        if (s.buffering != ChannelBuffering::unbounded && s.values.size() >= s.limit) {
            if (s.buffering == ChannelBuffering::oldest || s.limit == 0)
                return true; // dropped: keeps the oldest values
            s.values.pop_front();
        }
        s.values.push_back(std::move(value));
        s.changed.notify_one();
        return true;
    }

    // Ends the stream; the consumer receives what is buffered, then the end
    // (or the error, when one is given).
    void finish(std::exception_ptr error = nullptr) const { owner_->finish(std::move(error)); }

    bool isConsumerGone() const
    {
        std::lock_guard lock(owner_->state->mutex);
        return owner_->state->consumerGone;
    }

    // Called once when the stream ends: finished by the producer or
    // abandoned by the consumer.
    void setOnTermination(std::function<void()> callback) const
    {
        auto& s = *owner_->state;
        std::unique_lock lock(s.mutex);
        if (s.finished || s.consumerGone) {
            lock.unlock();
            if (callback)
                callback();
            return;
        }
        s.onTermination = std::move(callback);
    }

private:
    template <typename U>
    friend std::pair<ChannelSender<U>, ChannelReceiver<U>> makeChannel(ChannelBuffering, size_t);

    struct Owner {
        std::shared_ptr<detail::ChannelState<T>> state;
        void finish(std::exception_ptr error)
        {
            if (!state)
                return;
            std::unique_lock lock(state->mutex);
            if (state->finished)
                return;
            state->finished = true;
            state->error = std::move(error);
            state->changed.notify_all();
            if (!state->consumerGone)
                state->terminate(lock);
        }
        ~Owner() { finish(nullptr); }
    };

    explicit ChannelSender(std::shared_ptr<detail::ChannelState<T>> state)
        : owner_(std::make_shared<Owner>())
    {
        owner_->state = std::move(state);
    }

    std::shared_ptr<Owner> owner_;
};

// The consuming end (one consumer). Destroying it, or calling cancel(), tells
// the producer that nobody listens any more.
template <typename T>
class ChannelReceiver {
public:
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept
    {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~ChannelReceiver() { cancel(); }

    // Blocks for the next value; std::nullopt at the end of the stream.
    // Rethrows the producer's error after the buffered values, and throws
    // CancellationError when the current task is cancelled while waiting.
    std::optional<T> receive()
    {
        auto token = currentCancellationToken();
        auto& s = *state_;
        auto wake = token.onCancel([&s] {
            std::lock_guard lock(s.mutex);
            s.changed.notify_all();
        });
        std::unique_lock lock(s.mutex);
        s.changed.wait(lock, [&] { return !s.values.empty() || s.finished || token.isCancelled(); });
        if (!s.values.empty()) {
            T value = std::move(s.values.front());
            s.values.pop_front();
            return value;
        }
        if (s.finished) {
            if (s.error)
                std::rethrow_exception(s.error);
            return std::nullopt;
        }
        throw CancellationError();
    }

    // Returns a buffered value without blocking.
    std::optional<T> tryReceive()
    {
        std::lock_guard lock(state_->mutex);
        if (state_->values.empty())
            return std::nullopt;
        T value = std::move(state_->values.front());
        state_->values.pop_front();
        return value;
    }

    void cancel()
    {
        if (!state_)
            return;
        std::unique_lock lock(state_->mutex);
        if (state_->consumerGone)
            return;
        state_->consumerGone = true;
        state_->values.clear();
        if (!state_->finished)
            state_->terminate(lock);
    }

private:
    template <typename U>
    friend std::pair<ChannelSender<U>, ChannelReceiver<U>> makeChannel(ChannelBuffering, size_t);
    explicit ChannelReceiver(std::shared_ptr<detail::ChannelState<T>> state)
        : state_(std::move(state))
    {
    }
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> makeChannel(ChannelBuffering buffering = ChannelBuffering::unbounded,
    size_t limit = 0)
{
    auto state = std::make_shared<detail::ChannelState<T>>();
    state->buffering = buffering;
    state->limit = limit;
    return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

} // namespace platform
