#pragma once

#include "Quarlek/Encoding/FeatureExtracting.h"
#include "Quarlek/Encoding/LogMelSpectrogram.h"

namespace quarlek {

// The mel stage of a public checkpoint: the log-mel front end computed here,
// with the bin count of the checkpoint's config.json, giving float32 features
// of [1, bins, 1, 3000] as the encoder stages read them.
class CheckpointFeatureExtractor : public FeatureExtracting {
public:
    explicit CheckpointFeatureExtractor(int64_t bins);

    std::optional<int64_t> melCount() const override { return spectrogram_.bins(); }
    std::optional<int64_t> windowSamples() const override { return LogMelSpectrogram::kWindowSamples; }
    // platform::CancellationError in a cancelled task; the audio array of any
    // float type and layout.
    std::optional<FeatureExtractorOutputType> logMelSpectrogram(const AudioProcessorOutputType& audio) override;

private:
    LogMelSpectrogram spectrogram_;
};

} // namespace quarlek
