/*
 * Makes the zeroed cache tensors a streaming encoder starts from and takes their successors out of
 * a model output. A tensor missing from the output counts as absent, not as an error.
 */
#include "ZerrantAudio/ASR/Streaming/EncoderCacheManager.h"

#include "Platform/ML/FeatureProvider.h"

namespace zerrant::EncoderCacheManager {

platform::MultiArray createZeroArray(const std::vector<int64_t>& shape, platform::MultiArrayDataType dataType)
{
    // New storage is zeroed already.
    return platform::MultiArray(shape, dataType);
}

Caches createInitialCaches(const CacheConfig& config)
{
    using platform::MultiArrayDataType;
    auto channel = createZeroArray(config.channelShape, MultiArrayDataType::float32);
    auto time = createZeroArray(config.timeShape, MultiArrayDataType::float32);
    auto length = createZeroArray(config.lenShape, MultiArrayDataType::int32);
    return {std::move(channel), std::move(time), std::move(length)};
}

ExtractedCaches extractCaches(const platform::FeatureProvider& output, const std::string& channelName,
    const std::string& timeName, const std::string& lenName)
{
    return {output.multiArray(channelName), output.multiArray(timeName), output.multiArray(lenName)};
}

// Without such a tensor the old cache stays in place, so a caller that must have a fresh one has
// to check for it separately.
void takeOutput(const platform::FeatureProvider& output, const std::string& name, platform::MultiArray& cache)
{
    if (auto next = output.multiArray(name))
        cache = std::move(*next);
}

// An empty cache stays empty until an output first carries the tensor, whereas the overload above
// starts from a tensor that exists already.
void takeOutput(const platform::FeatureProvider& output, const std::string& name, std::optional<platform::MultiArray>& cache)
{
    if (auto next = output.multiArray(name))
        cache = std::move(*next);
}

} // namespace zerrant::EncoderCacheManager
