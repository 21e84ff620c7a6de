#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// A scratch buffer of at least `count` values: grown when short, never
// shrunk, so a thread's buffers settle at the largest size it needs.
inline float* sized(std::vector<float>& buffer, int64_t count)
{
    if (static_cast<int64_t>(buffer.size()) < count)
        buffer.resize(static_cast<size_t>(count));
    return buffer.data();
}

} // namespace platform
