/*
 * Runs the mel model through predictStage and reads the bin count and window length from the
 * shapes the model declares. The window length comes from the input and the bin count from the
 * output, so the two queries use different names.
 */
#include "Quarlek/Encoding/FeatureExtractor.h"

#include "Quarlek/Encoding/ModelStagePrediction.h"
#include "Quarlek/Features/MelSpectrogramInput.h"
#include "Quarlek/Models/ModelUtilities.h"

namespace quarlek {

std::optional<int64_t> FeatureExtractor::melCount() const { return ModelUtilities::getModelOutputDimension(model, "melspectrogram_features", 1); }

std::optional<int64_t> FeatureExtractor::windowSamples() const { return ModelUtilities::getModelInputDimension(model, "audio", 0); }

std::optional<FeatureExtractorOutputType> FeatureExtractor::logMelSpectrogram(const AudioProcessorOutputType& audio)
{
    return predictStage(model, MelSpectrogramInput(audio), "melspectrogram_features",
        {"ExtractAudioFeatures", Signposter::featureExtractor()});
}

} // namespace quarlek
