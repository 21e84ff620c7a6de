/*
 * Lends out zeroed aligned arrays and takes them back for reuse. getArray removes an array from
 * its key's list or allocates one, returnArray clears it and puts it back while the key has room,
 * and prewarm fills lists ahead of use. One mutex guards the map. A key whose list has run empty
 * stays until clear, so it still counts in keyCount and in the share returnArray works out.
 */
#include "ZerrantAudio/ML/MLArrayCache.h"

#include "ZerrantAudio/ML/ANEMemoryUtils.h"

#include "Platform/Concurrency/CancellationError.h"

#include <algorithm>

namespace zerrant {

MLArrayCache& MLArrayCache::shared()
{
    static MLArrayCache cache;
    return cache;
}

platform::MultiArray MLArrayCache::getArray(const std::vector<int64_t>& shape, platform::MultiArrayDataType dataType)
{
    std::lock_guard lock(mutex_);
    if (auto found = cache_.find(CacheKey{shape, dataType}); found != cache_.end() && !found->second.empty()) {
        // Taken out before pop_back destroys the element; removing it keeps a second caller from
        // getting the same array.
        auto array = found->second.back();
        found->second.pop_back();
        return array;
    }
    return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
}

void MLArrayCache::returnArray(const platform::MultiArray& array)
{
    std::lock_guard lock(mutex_);
    const CacheKey key{array.shape(), array.dataType()};
    const auto keys = static_cast<int64_t>(cache_.size());
    // With 3 keys each may hold 100 / 3 = 33 arrays. The max keeps the first return, when there
    // are no keys yet, from dividing by zero and gives it a limit of 100.
    const auto limit = static_cast<size_t>(maxCacheSize / std::max<int64_t>(keys, 1));
    const auto found = cache_.find(key);
    if ((found == cache_.end() ? 0 : found->second.size()) >= limit)
        return;
    auto zeroed = array;
    for (int64_t i = 0; i < zeroed.count(); ++i)
        zeroed.setValue(i, 0);
    cache_[key].push_back(std::move(zeroed));
}

void MLArrayCache::prewarm(const std::vector<std::pair<std::vector<int64_t>, platform::MultiArrayDataType>>& shapes)
{
    if (shapes.empty())
        return;
    // 10 pairs get 5 arrays each, 30 pairs get 3, and more than 100 pairs get none.
    const auto perShape = std::min<int64_t>(maxCacheSize / static_cast<int64_t>(shapes.size()), 5);
    std::lock_guard lock(mutex_);
    for (const auto& [shape, dataType] : shapes) {
        // Collected apart from the map, so a failure partway leaves the key's present list as it
        // was.
        std::vector<platform::MultiArray> arrays;
        try {
            for (int64_t i = 0; i < perShape; ++i)
                arrays.push_back(ANEMemoryUtils::createAlignedArray(shape, dataType, true));
        } catch (const platform::CancellationError&) {
            throw;
        } catch (...) {
            continue;
        }
        cache_[CacheKey{shape, dataType}] = std::move(arrays);
    }
}

size_t MLArrayCache::cachedCount(const std::vector<int64_t>& shape, platform::MultiArrayDataType dataType) const
{
    std::lock_guard lock(mutex_);
    // A lookup by find adds no key, so asking does not change the share of the others.
    auto found = cache_.find(CacheKey{shape, dataType});
    return found == cache_.end() ? 0 : found->second.size();
}

size_t MLArrayCache::keyCount() const
{
    std::lock_guard lock(mutex_);
    return cache_.size();
}

void MLArrayCache::clear()
{
    std::lock_guard lock(mutex_);
    cache_.clear();
}

} // namespace zerrant
