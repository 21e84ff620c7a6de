#pragma once

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <vector>

namespace quarlek {

// The decoder's input arrays and key-value cache for one window. The text
// decoder creates and shapes the arrays; this record resets them between
// windows. Shared by reference between the decoding steps.
class DecodingInputs {
public:
    DecodingInputs(std::vector<int64_t> initialPrompt, platform::MultiArray inputIds, platform::MultiArray cacheLength,
        platform::MultiArray keyCache, platform::MultiArray valueCache,
        platform::MultiArray alignmentWeights, platform::MultiArray kvCacheUpdateMask,
        platform::MultiArray decoderKeyPaddingMask);

    std::vector<int64_t> initialPrompt;
    platform::MultiArray inputIds;
    // Element 0: positions already held in the cache.
    platform::MultiArray cacheLength;
    platform::MultiArray keyCache;
    platform::MultiArray valueCache;
    platform::MultiArray alignmentWeights;
    // 1 at the position the current step writes, 0 elsewhere.
    platform::MultiArray kvCacheUpdateMask;
    // 0 where a position is valid, -10000 where it is not yet filled.
    platform::MultiArray decoderKeyPaddingMask;

    // Before each window: an empty cache whose first position is written
    // next. Every position the masks hold is cleared, whatever
    // maxTokenContext says, so no position of the last window stays visible;
    // the caches and alignment rows keep their values, hidden by the masks.
    void reset(int64_t maxTokenContext);
};

} // namespace quarlek
