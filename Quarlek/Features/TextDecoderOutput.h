/*
 * Reads the results of a decoder step by name, either as stored or converted to 16-bit floats. The
 * inherited constructors wrap an existing provider, while the three-array constructor has the base
 * class build one.
 */
#pragma once

#include "Quarlek/Features/ModelOutput.h"

namespace quarlek {

// Output of one text-decoder step; the alignment weights are optional.
class TextDecoderOutput : public ModelOutput {
public:
    using ModelOutput::ModelOutput;
    // The alignment weights are not among these arrays, so an object built here returns nothing
    // from alignment_heads_weights() or its converted form.
    TextDecoderOutput(platform::MultiArray logits, platform::MultiArray key_cache_updates,
        platform::MultiArray value_cache_updates)
        : ModelOutput({{"logits", std::move(logits)},
            {"key_cache_updates", std::move(key_cache_updates)},
            {"value_cache_updates", std::move(value_cache_updates)}})
    {
    }
    std::optional<platform::MultiArray> logits() const { return array("logits"); }
    std::optional<platform::MultiArray> key_cache_updates() const { return array("key_cache_updates"); }
    std::optional<platform::MultiArray> value_cache_updates() const { return array("value_cache_updates"); }
    std::optional<platform::MultiArray> alignment_heads_weights() const { return array("alignment_heads_weights"); }
    // Empty when "logits" is missing; otherwise a conversion is requested on each call, so keep
    // the result if it is read repeatedly.
    std::optional<platform::MultiArray> logitsShapedArray() const { return halfArray("logits"); }
    std::optional<platform::MultiArray> key_cache_updatesShapedArray() const { return halfArray("key_cache_updates"); }
    std::optional<platform::MultiArray> value_cache_updatesShapedArray() const
    {
        return halfArray("value_cache_updates");
    }
    std::optional<platform::MultiArray> alignment_heads_weightsShapedArray() const
    {
        return halfArray("alignment_heads_weights");
    }
};

} // namespace quarlek
