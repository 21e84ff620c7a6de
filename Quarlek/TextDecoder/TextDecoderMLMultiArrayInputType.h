#pragma once

#include "Platform/ML/MultiArray.h"

namespace quarlek {

// The arrays of one decoder prediction: the decoder inputs' own arrays and
// the window's encoder output.
struct TextDecoderMLMultiArrayInputType {
    platform::MultiArray inputIds;
    platform::MultiArray cacheLength;
    platform::MultiArray keyCache;
    platform::MultiArray valueCache;
    platform::MultiArray kvCacheUpdateMask;
    platform::MultiArray encoderOutputEmbeds;
    platform::MultiArray decoderKeyPaddingMask;
};

} // namespace quarlek
