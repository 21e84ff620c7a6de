#include "ZerrantAudio/Diarizer/Streaming/LSEENDState.h"

#include "ZerrantAudio/ML/ANEMemoryUtils.h"

#include <cstring>

namespace zerrant {

namespace {

platform::MultiArray zeroedArray(const std::vector<int64_t>& shape)
{
    auto array = ANEMemoryUtils::createAlignedArray(shape, platform::MultiArrayDataType::float32, true);
    std::memset(array.dataPointer(), 0, static_cast<size_t>(array.storageSpanInBytes()));
    return array;
}

} // namespace

LSEENDState::LSEENDState(const LSEENDMetadata& metadata)
{
    metadata.validate();
    const int64_t head = metadata.headDimension();
    encRetKv = zeroedArray({metadata.encNLayers, 1, metadata.nHeads, head, head});
    encRetScale = zeroedArray({metadata.encNLayers, 1});
    encConvCache = zeroedArray({metadata.encNLayers, 1, metadata.convKernelSize, metadata.nUnits});
    cnnWindow = zeroedArray({1, metadata.nUnits, 2 * metadata.convDelay});
    decRetKv = zeroedArray({metadata.decNLayers, metadata.maxNspks, metadata.nHeads, head, head});
    decRetScale = zeroedArray({metadata.decNLayers, 1});
}

std::array<platform::MultiArray*, LSEENDState::arrayCount> LSEENDState::fields()
{
    return {&encRetKv, &encRetScale, &encConvCache, &cnnWindow, &decRetKv, &decRetScale};
}

std::array<platform::MultiArray, LSEENDState::arrayCount> LSEENDState::arrays() const
{
    return {encRetKv, encRetScale, encConvCache, cnnWindow, decRetKv, decRetScale};
}

LSEENDState LSEENDState::copy() const
{
    LSEENDState duplicate;
    const auto sources = arrays();
    const auto targets = duplicate.fields();
    for (size_t i = 0; i < arrayCount; ++i) {
        *targets[i] = ANEMemoryUtils::createAlignedArray(sources[i].shape(), sources[i].dataType(), false);
        ANEMemoryUtils::optimizedCopy(sources[i], *targets[i]);
    }
    return duplicate;
}

void LSEENDState::copyContents(const LSEENDState& other)
{
    const auto sources = other.arrays();
    const auto targets = fields();
    for (size_t i = 0; i < arrayCount; ++i)
        ANEMemoryUtils::optimizedCopy(sources[i], *targets[i]);
}

void LSEENDState::reset()
{
    for (auto* array : fields())
        std::memset(array->dataPointer(), 0, static_cast<size_t>(array->storageSpanInBytes()));
}

} // namespace zerrant
