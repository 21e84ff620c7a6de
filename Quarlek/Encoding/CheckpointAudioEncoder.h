#pragma once

#include "Quarlek/Encoding/AudioEncoding.h"

#include <memory>

namespace platform {
class WhisperCheckpoint;
}

namespace quarlek {

// The encoder stage of a public checkpoint: [1, bins, 1, 3000] features in,
// [1, width, 1, 1500] float32 embeddings out.
class CheckpointAudioEncoder : public AudioEncoding {
public:
    explicit CheckpointAudioEncoder(std::shared_ptr<const platform::WhisperCheckpoint> checkpoint);

    std::optional<int64_t> embedSize() const override;
    // platform::CancellationError in a cancelled task; std::invalid_argument
    // for features of another size.
    std::optional<AudioEncoderOutputType> encodeFeatures(const FeatureExtractorOutputType& features) override;

private:
    std::shared_ptr<const platform::WhisperCheckpoint> checkpoint_;
};

} // namespace quarlek
