/*
 * Gives the outputs of three model stages named accessors over one shared mechanism. An object is
 * built from an existing provider through the inherited constructors, or from arrays, which the
 * base class stores under fixed keys. Plain accessors look a key up, and the ShapedArray ones pass
 * the same key through the 16-bit conversion. Nothing here checks the features at construction: a
 * missing one shows up as an empty optional when it is read.
 */
#pragma once

#include "Quarlek/Features/ModelOutput.h"

namespace quarlek {

// Output of the mel-spectrogram model.
class MelSpectrogramOutput : public ModelOutput {
public:
    using ModelOutput::ModelOutput;
    // The key has to match the one in both accessors below, as the compiler can't tie the strings
    // together.
    explicit MelSpectrogramOutput(platform::MultiArray melspectrogram_features)
        : ModelOutput({{"melspectrogram_features", std::move(melspectrogram_features)}})
    {
    }
    std::optional<platform::MultiArray> melspectrogramFeatures() const { return array("melspectrogram_features"); }
    std::optional<platform::MultiArray> melspectrogram_featuresShapedArray() const
    {
        return halfArray("melspectrogram_features");
    }
};

// Output of the audio encoder.
class AudioEncoderOutput : public ModelOutput {
public:
    using ModelOutput::ModelOutput;
    explicit AudioEncoderOutput(platform::MultiArray encoder_output_embeds)
        : ModelOutput({{"encoder_output_embeds", std::move(encoder_output_embeds)}})
    {
    }
    std::optional<platform::MultiArray> encoder_output_embeds() const { return array("encoder_output_embeds"); }
    std::optional<platform::MultiArray> encoder_output_embedsShapedArray() const
    {
        return halfArray("encoder_output_embeds");
    }
};

// Output of one text-decoder step; the alignment weights are optional.
class TextDecoderOutput : public ModelOutput {
public:
    using ModelOutput::ModelOutput;
    // The arguments share one type, so their order alone decides which array is stored as logits
    // and which as a cache update.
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
    // Has a value only when a wrapped provider holds this feature; the three-array constructor
    // never stores it.
    std::optional<platform::MultiArray> alignment_heads_weights() const { return array("alignment_heads_weights"); }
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
