/*
 * Runs the encoder model through predictStage and reads its sizes from the shape the model
 * declares. The same output name serves the prediction and both size queries, so a model with
 * another name for it needs all three changed.
 */
#include "Quarlek/Encoding/AudioEncoder.h"

#include "Quarlek/Encoding/ModelStagePrediction.h"
#include "Quarlek/Features/AudioEncoderInput.h"
#include "Quarlek/Models/ModelUtilities.h"

namespace quarlek {

std::optional<int64_t> AudioEncoder::embedSize() const { return ModelUtilities::getModelOutputDimension(model, "encoder_output_embeds", 1); }

std::optional<int64_t> AudioEncoder::sequenceLength() const { return ModelUtilities::getModelOutputDimension(model, "encoder_output_embeds", 3); }

std::optional<AudioEncoderOutputType> AudioEncoder::encodeFeatures(const FeatureExtractorOutputType& features)
{
    return predictStage(model, AudioEncoderInput(features), "encoder_output_embeds",
        {"EncodeAudio", Signposter::audioEncoding()});
}

} // namespace quarlek
