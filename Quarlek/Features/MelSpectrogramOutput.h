/*
 * Wraps a result, or one array, and reads "melspectrogram_features" from it as stored or as 16-bit
 * floats.
 */
#pragma once

#include "Quarlek/Features/ModelOutput.h"

namespace quarlek {

// Output of the mel-spectrogram model.
class MelSpectrogramOutput : public ModelOutput {
public:
    using ModelOutput::ModelOutput;
    explicit MelSpectrogramOutput(platform::MultiArray melspectrogram_features)
        : ModelOutput({{"melspectrogram_features", std::move(melspectrogram_features)}})
    {
    }
    std::optional<platform::MultiArray> melspectrogramFeatures() const { return array("melspectrogram_features"); }
    std::optional<platform::MultiArray> melspectrogram_featuresShapedArray() const
    {
        // Gives nothing when the feature is missing; no converted copy is kept, so each call asks
        // for the conversion again.
        return halfArray("melspectrogram_features");
    }
};

} // namespace quarlek
