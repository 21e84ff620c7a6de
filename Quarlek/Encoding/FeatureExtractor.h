#pragma once

#include "Quarlek/Encoding/FeatureExtracting.h"
#include "Quarlek/Models/WhisperMLModel.h"

namespace quarlek {

// The mel stage over the "MelSpectrogram" model: input "audio" of the
// window's samples, output "melspectrogram_features" of [1, mel bins, 1, frames].
class FeatureExtractor : public FeatureExtracting, public WhisperMLModel {
public:
    // Dimension 1 of the output "melspectrogram_features".
    std::optional<int64_t> melCount() const override;
    // Dimension 0 of the input "audio".
    std::optional<int64_t> windowSamples() const override;
    // WhisperError::modelsUnavailable without a model. The features are the
    // model's own output array, not a copy; nothing when the model gave no
    // such output.
    std::optional<FeatureExtractorOutputType> logMelSpectrogram(const AudioProcessorOutputType& audio) override;
};

} // namespace quarlek
