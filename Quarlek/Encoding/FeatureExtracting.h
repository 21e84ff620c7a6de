#pragma once

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <optional>

namespace quarlek {

// One window of samples, padded to the window length, as the audio
// processor hands it to the mel stage.
using AudioProcessorOutputType = platform::MultiArray;
// The log-mel features of one window, as the mel stage hands them to the encoder.
using FeatureExtractorOutputType = platform::MultiArray;

// The mel stage: samples of one window in, log-mel features out.
class FeatureExtracting {
public:
    virtual ~FeatureExtracting() = default;

    // Mel bins of the features; nothing while no model says.
    virtual std::optional<int64_t> melCount() const = 0;
    // Samples one window must hold; nothing while no model says.
    virtual std::optional<int64_t> windowSamples() const = 0;
    // Present whenever it returns. Throws WhisperError, the model's errors,
    // or platform::CancellationError before predicting in a cancelled task.
    virtual std::optional<FeatureExtractorOutputType> logMelSpectrogram(const AudioProcessorOutputType& audio) = 0;
};

} // namespace quarlek
