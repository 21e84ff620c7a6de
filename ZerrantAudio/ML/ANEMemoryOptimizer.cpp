/*
 * Hands out aligned arrays for model inputs, reuses them by key, and fills, views and packages
 * them for models. getPooledBuffer and allocateBuffer both allocate through createAlignedArray and
 * store the result in one map under bufferLock_. The lock covers the map and not the arrays'
 * contents, so users of one key must agree between themselves on who writes when. The static
 * helpers and chaining do not touch the pool.
 */
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"

#include "ZerrantAudio/ML/ANEMemoryUtils.h"
#include "ZerrantAudio/ML/DiarizerError.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/ML/MultiArrayError.h"

#include <algorithm>
#include <stdexcept>

namespace zerrant {

using platform::MultiArray;

MultiArray ANEMemoryOptimizer::createAlignedArray(const std::vector<int64_t>& shape,
    platform::MultiArrayDataType dataType) const
{
    // Cancellation passes through unchanged, so a cancelled task is not reported as a failed
    // allocation; its handler has to stand before the general one.
    try {
        return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        throw DiarizerError::memoryAllocationFailed();
    }
}

MultiArray ANEMemoryOptimizer::getPooledBuffer(const std::string& key, const std::vector<int64_t>& shape,
    platform::MultiArrayDataType dataType)
{
    // Held through the allocation as well, so two threads that miss on the same key cannot both
    // create an array for it. createAlignedArray takes no lock, so calling it here cannot
    // deadlock.
    std::lock_guard lock(bufferLock_);
    if (auto found = bufferPool_.find(key);
        found != bufferPool_.end() && found->second.shape() == shape && found->second.dataType() == dataType)
        return found->second;
    // Also reached when a key pooled as [1, 100] is now asked for as [1, 200]. If the allocation
    // throws, the old entry stays in the pool.
    auto array = createAlignedArray(shape, dataType);
    bufferPool_.insert_or_assign(key, array);
    return array;
}

void ANEMemoryOptimizer::allocateBuffer(const std::string& key, const std::vector<int64_t>& shape,
    platform::MultiArrayDataType dataType)
{
    std::lock_guard lock(bufferLock_);
    // Replaces the entry even when shape and type already match, unlike getPooledBuffer.
    bufferPool_.insert_or_assign(key, createAlignedArray(shape, dataType));
}

void ANEMemoryOptimizer::clearBufferPool()
{
    std::lock_guard lock(bufferLock_);
    bufferPool_.clear();
}

size_t ANEMemoryOptimizer::pooledBufferCount() const
{
    std::lock_guard lock(bufferLock_);
    return bufferPool_.size();
}

void ANEMemoryOptimizer::copy(std::span<const float> values, const MultiArray& array, int64_t offset,
    bool zeroFillRemainder)
{
    if (array.dataType() != platform::MultiArrayDataType::float32)
        return;
    const int64_t count = array.count();
    // An offset equal to count is accepted and writes nothing.
    if (offset < 0 || offset > count)
        throw std::out_of_range("copy: offset " + std::to_string(offset) + " outside an array of "
            + std::to_string(count) + " elements");
    // With 10 elements, offset 4 and 3 values, n is min(6, 3) = 3: positions 4 to 6 are written
    // and, when asked, 7 to 9 are zeroed.
    const int64_t n = std::min<int64_t>(count - offset, static_cast<int64_t>(values.size()));
    auto* storage = static_cast<float*>(array.dataPointer());
    std::copy_n(values.data(), n, storage + offset);
    if (zeroFillRemainder && offset + n < count)
        std::fill(storage + offset + n, storage + count, 0.0f);
}

MultiArray ANEMemoryOptimizer::createView(const MultiArray& source, const std::vector<int64_t>& shape,
    int64_t offset)
{
    int64_t viewCount = 1;
    for (auto dimension : shape)
        viewCount *= dimension;
    // A [2, 100] view needs 200 elements, so a source of 300 accepts offsets up to 100.
    if (offset < 0 || source.count() < offset + viewCount)
        throw DiarizerError::invalidArrayBounds();
    // Aligned strides may reach past the elements counted above: the view
    // checks its strided span against the storage as well.
    try {
        return source.view(offset, shape, ANEMemoryUtils::alignedStrides(shape));
    } catch (const platform::MultiArrayError& error) {
        // Only the bounds error is translated; other kinds reach the caller as they are.
        if (error.kind() == platform::MultiArrayErrorKind::outOfBounds)
            throw DiarizerError::invalidArrayBounds();
        throw;
    }
}

std::vector<platform::DictionaryFeatureProvider> ANEMemoryOptimizer::createBatchProviders(
    const std::vector<MultiArray>& waveforms, const std::vector<MultiArray>& masks)
{
    std::vector<platform::DictionaryFeatureProvider> providers;
    const size_t n = std::min(waveforms.size(), masks.size());
    providers.reserve(n);
    for (size_t i = 0; i < n; ++i)
        providers.push_back(platform::DictionaryFeatureProvider{{"waveform", waveforms[i]}, {"mask", masks[i]}});
    return providers;
}

std::optional<platform::DictionaryFeatureProvider> chaining(const platform::FeatureProvider& source,
    const std::string& outputName, const std::string& inputName,
    std::vector<std::pair<std::string, platform::FeatureValue>> features)
{
    // A missing output ends the call before any provider is built, so the caller never gets one
    // that lacks the linked input.
    auto value = source.featureValue(outputName);
    if (!value)
        return std::nullopt;
    platform::DictionaryFeatureProvider provider(std::move(features));
    provider.set(inputName, std::move(*value));
    return provider;
}

} // namespace zerrant
