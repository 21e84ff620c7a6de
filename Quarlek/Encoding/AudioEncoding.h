#pragma once

#include "Quarlek/Encoding/FeatureExtracting.h"

#include <cstdint>
#include <optional>

namespace quarlek {

// The encoder embeddings of one window, which the text decoder attends to.
using AudioEncoderOutputType = platform::MultiArray;

// The encoder stage: log-mel features in, embeddings out.
class AudioEncoding {
public:
    virtual ~AudioEncoding() = default;

    // Width of one embedding; nothing while no model says.
    virtual std::optional<int64_t> embedSize() const = 0;
    // Present whenever it returns. Throws WhisperError, the model's errors,
    // or platform::CancellationError before predicting in a cancelled task.
    virtual std::optional<AudioEncoderOutputType> encodeFeatures(const FeatureExtractorOutputType& features) = 0;
};

} // namespace quarlek
