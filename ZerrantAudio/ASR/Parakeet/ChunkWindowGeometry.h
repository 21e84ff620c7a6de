#pragma once

#include <cstdint>

namespace zerrant {

// The long-audio window layout, in samples, all whole encoder frames: the
// window's own audio, the distance between window starts, the left context
// a later window reads before its start, and the warm-up audio a window may
// carry when mel context is off.
struct ChunkWindowGeometry {
    int64_t chunkSamples = 0;
    int64_t strideSamples = 0;
    int64_t contextSamples = 0;
    int64_t warmupSamples = 0;

    bool operator==(const ChunkWindowGeometry&) const = default;
};

} // namespace zerrant
