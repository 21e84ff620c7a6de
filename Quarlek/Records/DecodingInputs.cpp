#include "Quarlek/Records/DecodingInputs.h"

#include <stdexcept>

namespace quarlek {

DecodingInputs::DecodingInputs(std::vector<int64_t> initialPrompt, platform::MultiArray inputIds,
    platform::MultiArray cacheLength, platform::MultiArray keyCache,
    platform::MultiArray valueCache, platform::MultiArray alignmentWeights,
    platform::MultiArray kvCacheUpdateMask, platform::MultiArray decoderKeyPaddingMask)
    : initialPrompt(std::move(initialPrompt))
    , inputIds(std::move(inputIds))
    , cacheLength(std::move(cacheLength))
    , keyCache(std::move(keyCache))
    , valueCache(std::move(valueCache))
    , alignmentWeights(std::move(alignmentWeights))
    , kvCacheUpdateMask(std::move(kvCacheUpdateMask))
    , decoderKeyPaddingMask(std::move(decoderKeyPaddingMask))
{
}

void DecodingInputs::reset(int64_t maxTokenContext)
{
    if (maxTokenContext < 1 || maxTokenContext > kvCacheUpdateMask.count()
        || maxTokenContext > decoderKeyPaddingMask.count() || cacheLength.count() < 1)
        throw std::invalid_argument("DecodingInputs: the token context does not fit the masks");
    cacheLength.setValue(0, 0);
    decoderKeyPaddingMask.setValue(0, 0);
    kvCacheUpdateMask.setValue(0, 1);
    for (int64_t position = 1; position < maxTokenContext; ++position) {
        decoderKeyPaddingMask.setValue(position, -10000);
        kvCacheUpdateMask.setValue(position, 0);
    }
}

} // namespace quarlek
