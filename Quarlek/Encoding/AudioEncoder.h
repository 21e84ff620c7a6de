#pragma once

#include "Quarlek/Encoding/AudioEncoding.h"
#include "Quarlek/Models/WhisperMLModel.h"

namespace quarlek {

// The encoder stage over the "AudioEncoder" model: input
// "melspectrogram_features", output "encoder_output_embeds" of
// [1, embedding width, 1, encoded frames].
class AudioEncoder : public AudioEncoding, public WhisperMLModel {
public:
    // Dimension 1 of the output "encoder_output_embeds".
    std::optional<int64_t> embedSize() const override;
    // Dimension 3 of the output "encoder_output_embeds".
    std::optional<int64_t> sequenceLength() const;
    // WhisperError::modelsUnavailable without a model. The embeddings are
    // the model's own output array, not a copy; nothing when the model gave
    // no such output.
    std::optional<AudioEncoderOutputType> encodeFeatures(const FeatureExtractorOutputType& features) override;
};

} // namespace quarlek
