/*
 * Moves the decoder's arrays into one record and rewinds its masks and cache length for a new
 * window.
 */
#include "Quarlek/Records/DecodingInputs.h"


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

void DecodingInputs::reset(int64_t)
{
    cacheLength.fill(0);
    decoderKeyPaddingMask.fill(-10000);
    kvCacheUpdateMask.fill(0);
    // Position 0 is opened after the fills, which would overwrite it. With 4 positions the padding
    // mask becomes 0, -10000, -10000, -10000 and the update mask 1, 0, 0, 0; the count checks skip
    // this for an array without elements.
    if (decoderKeyPaddingMask.count() > 0)
        decoderKeyPaddingMask.setValue(0, 0);
    if (kvCacheUpdateMask.count() > 0)
        kvCacheUpdateMask.setValue(0, 1);
}

} // namespace quarlek
