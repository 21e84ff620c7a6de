#pragma once

#include "Platform/Values/Uuid.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace quarlek {

// The stop flags of the decoding calls running on one decoder, one per call
// identifier. A call registers its flag when it starts and removes it when it
// ends; a stop request for an identifier no longer registered is dropped, so
// progress reports that arrive late leave nothing behind. Thread-safe.
class EarlyStopRegistry {
public:
    void set(const platform::Uuid& id, bool stop);
    // Sets the flag only while `id` is registered.
    void requestStop(const platform::Uuid& id);
    // False for an unknown identifier.
    bool get(const platform::Uuid& id) const;
    // The flag it held; nothing when unknown.
    std::optional<bool> remove(const platform::Uuid& id);
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<platform::Uuid, bool> flags_;
};

} // namespace quarlek
