#include "Quarlek/Encoding/FeatureExtractor.h"

#include "Quarlek/Encoding/ModelStagePrediction.h"
#include "Quarlek/Features/MelSpectrogramInput.h"

namespace quarlek {

std::optional<int64_t> FeatureExtractor::melCount() const { return outputDimension("melspectrogram_features", 1); }

std::optional<int64_t> FeatureExtractor::windowSamples() const { return inputDimension("audio", 0); }

std::optional<FeatureExtractorOutputType> FeatureExtractor::logMelSpectrogram(const AudioProcessorOutputType& audio)
{
    return predictStage(model, MelSpectrogramInput(audio), "melspectrogram_features",
        {"ExtractAudioFeatures", Signposter::featureExtractor()});
}

} // namespace quarlek
