#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant {

// A voice's stored key/value cache: one entry per transformer layer.
struct PocketTtsVoiceCacheSnapshot {
    struct LayerCache {
        // [2, 1, cacheSeqLen, 16, 64] as stored: the first half, then the second.
        std::vector<float> cache;
        int64_t offset = 0; // the layer's position after the cached positions
        bool operator==(const LayerCache&) const = default;
    };
    std::vector<LayerCache> layers;
    int64_t cacheSeqLen = 0;
    bool operator==(const PocketTtsVoiceCacheSnapshot&) const = default;
};

// A voice: either a prompt of promptLength frames of 1024 values (cloned
// voices, voice files) or a cache snapshot (the pack's own voices).
struct PocketTtsVoiceData {
    std::vector<float> audioPrompt;
    int64_t promptLength = 0;
    std::optional<PocketTtsVoiceCacheSnapshot> cacheSnapshot;
    bool operator==(const PocketTtsVoiceData&) const = default;
};

} // namespace zerrant
