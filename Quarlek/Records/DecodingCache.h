#pragma once

#include "Platform/ML/MultiArray.h"

#include <optional>

namespace quarlek {

// The cache arrays a decoding step returns.
struct DecodingCache {
    std::optional<platform::MultiArray> keyCache;
    std::optional<platform::MultiArray> valueCache;
    std::optional<platform::MultiArray> alignmentWeights;
};

} // namespace quarlek
