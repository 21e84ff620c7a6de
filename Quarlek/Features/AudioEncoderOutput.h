/*
 * Reads the array "encoder_output_embeds" from a wrapped provider or from one array passed in.
 */
#pragma once

#include "Quarlek/Features/ModelOutput.h"

namespace quarlek {

// Output of the audio encoder.
class AudioEncoderOutput : public ModelOutput {
public:
    using ModelOutput::ModelOutput;
    // Stores the array under the same key that both accessors look up; a differing key would leave
    // them empty.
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

} // namespace quarlek
