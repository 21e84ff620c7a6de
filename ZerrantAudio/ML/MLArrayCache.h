#pragma once

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace zerrant {

// A process-wide store of reusable aligned arrays keyed by shape and type,
// at most 100 arrays spread over its keys.
class MLArrayCache {
public:
    static constexpr int64_t maxCacheSize = 100;

    struct CacheKey {
        std::vector<int64_t> shape;
        platform::MultiArrayDataType dataType = platform::MultiArrayDataType::float32;
        auto operator<=>(const CacheKey&) const = default;
    };

    static MLArrayCache& shared();

    // A cached array of that shape and type (zeroed when it was handed
    // back), or a new aligned zeroed one.
    platform::MultiArray getArray(const std::vector<int64_t>& shape, platform::MultiArrayDataType dataType);
    // Zeroes and keeps the array while its key holds fewer than
    // 100 / (keys) arrays; drops it otherwise.
    void returnArray(const platform::MultiArray& array);
    // min(100 / n, 5) new arrays per pair, replacing the key's list; a pair
    // whose allocation fails is skipped.
    void prewarm(const std::vector<std::pair<std::vector<int64_t>, platform::MultiArrayDataType>>& shapes);

    size_t cachedCount(const std::vector<int64_t>& shape, platform::MultiArrayDataType dataType) const;
    size_t keyCount() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<CacheKey, std::vector<platform::MultiArray>> cache_;
};

} // namespace zerrant
