#pragma once

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

// One component's pool of aligned model arrays, one per key, so model inputs
// are not allocated on every call. The pool is guarded; the arrays are not:
// two users of one key share one array.
class ANEMemoryOptimizer {
public:
    static constexpr int64_t alignment = 64;
    static constexpr int64_t strideMultiple = 16;

    // Aligned and zeroed; any failure is DiarizerError::memoryAllocationFailed.
    platform::MultiArray createAlignedArray(const std::vector<int64_t>& shape,
        platform::MultiArrayDataType dataType) const;
    // The key's array when its shape and type match (as its last user left
    // it); otherwise a new zeroed one that replaces it under the key.
    platform::MultiArray getPooledBuffer(const std::string& key, const std::vector<int64_t>& shape,
        platform::MultiArrayDataType dataType);
    void allocateBuffer(const std::string& key, const std::vector<int64_t>& shape,
        platform::MultiArrayDataType dataType);
    void clearBufferPool();
    size_t pooledBufferCount() const;

    // Writes min(count − offset, values) floats at `offset` of a float32
    // array's storage, zeroing the rest when asked; other types are left
    // alone. Throws std::out_of_range for an offset outside 0 … count.
    static void copy(std::span<const float> values, const platform::MultiArray& array, int64_t offset,
        bool zeroFillRemainder);
    // A view of `shape` (aligned strides) from `offset` elements; throws
    // DiarizerError::invalidArrayBounds when it passes the source.
    static platform::MultiArray createView(const platform::MultiArray& source, const std::vector<int64_t>& shape,
        int64_t offset);
    // Providers of {"waveform", "mask"} pairs, as many as the shorter list.
    static std::vector<platform::DictionaryFeatureProvider> createBatchProviders(
        const std::vector<platform::MultiArray>& waveforms, const std::vector<platform::MultiArray>& masks);

private:
    mutable std::mutex bufferLock_;
    std::map<std::string, platform::MultiArray> bufferPool_;
};

// A provider holding `features` plus the source's `outputName` feature under
// `inputName`, without copying: one model's output becomes the next model's
// input. None when the source lacks the feature.
std::optional<platform::DictionaryFeatureProvider> chaining(const platform::FeatureProvider& source,
    const std::string& outputName, const std::string& inputName,
    std::vector<std::pair<std::string, platform::FeatureValue>> features = {});

} // namespace zerrant
