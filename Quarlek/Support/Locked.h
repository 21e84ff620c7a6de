#pragma once

#include <mutex>
#include <utility>

namespace quarlek {

// A value with a lock of its own: reads copy it and writes replace it while
// the lock is held. An in-place change is a read, a change of the copy and a
// write back, so two writers changing one value at once can lose a change.
template <typename T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value)
        : value_(std::move(value))
    {
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    T get() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value)
    {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

    template <typename Change>
    void modify(Change&& change)
    {
        T copy = get();
        change(copy);
        set(std::move(copy));
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

} // namespace quarlek
