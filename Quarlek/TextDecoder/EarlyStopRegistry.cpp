/*
 * Keeps one stop flag per decoding call behind a mutex, which every method takes. set() registers
 * a flag, requestStop() may raise it from another thread, get() polls it and remove() ends its
 * life.
 */
#include "Quarlek/TextDecoder/EarlyStopRegistry.h"

namespace quarlek {

void EarlyStopRegistry::set(const platform::Uuid& id, bool stop)
{
    std::lock_guard lock(mutex_);
    // Creates the entry or overwrites it.
    flags_[id] = stop;
}

void EarlyStopRegistry::requestStop(const platform::Uuid& id)
{
    std::lock_guard lock(mutex_);
    // Looked up with find(), since operator[] would create an entry for a call that has ended.
    if (auto found = flags_.find(id); found != flags_.end())
        found->second = true;
}

bool EarlyStopRegistry::get(const platform::Uuid& id) const
{
    std::lock_guard lock(mutex_);
    auto found = flags_.find(id);
    return found != flags_.end() && found->second;
}

std::optional<bool> EarlyStopRegistry::remove(const platform::Uuid& id)
{
    std::lock_guard lock(mutex_);
    auto found = flags_.find(id);
    if (found == flags_.end())
        return std::nullopt;
    const bool stop = found->second;
    flags_.erase(found);
    return stop;
}

std::size_t EarlyStopRegistry::size() const
{
    std::lock_guard lock(mutex_);
    return flags_.size();
}

} // namespace quarlek
