/*
 * Computes log-mel features in code rather than with a model, then gives the flat result the [1,
 * bins, 1, frames] shape. The bin count passed to the constructor fixes both the filters and that
 * shape, and a count below 1 makes construction throw.
 */
#include "Quarlek/Encoding/CheckpointFeatureExtractor.h"

#include "Quarlek/Support/Signposts.h"

#include "Platform/Concurrency/CancellationToken.h"

namespace quarlek {

CheckpointFeatureExtractor::CheckpointFeatureExtractor(int64_t bins)
    : spectrogram_(bins)
{
}

std::optional<FeatureExtractorOutputType> CheckpointFeatureExtractor::logMelSpectrogram(
    const AudioProcessorOutputType& audio)
{
    platform::checkCancellation();
    ScopedSignpostInterval interval("ExtractAudioFeatures", Signposter::featureExtractor());
    const auto samples = audio.toVector<float>();
    const auto features = spectrogram_.compute(samples);
    return platform::MultiArray::fromValues({1, spectrogram_.bins(), 1, LogMelSpectrogram::kFrames}, features);
}

} // namespace quarlek
