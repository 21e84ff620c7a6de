#pragma once

#include "Quarlek/Records/DecodingCache.h"

#include "Platform/ML/MultiArray.h"

#include <optional>

namespace quarlek {

// What one decoder prediction gave: the next token's scores and the keys,
// values and alignment weights of the position it computed (not the whole
// cache). Both absent when no model is loaded.
struct TextDecoderMLMultiArrayOutputType {
    std::optional<platform::MultiArray> logits;
    // Absent when the prediction brought no key or value updates.
    std::optional<DecodingCache> cache;
};

} // namespace quarlek
