/*
 * Encodes one window's features with a checkpoint held in memory instead of a compiled model. The
 * flat result is given the four-dimensional shape that the model-based encoder also returns.
 */
#include "Quarlek/Encoding/CheckpointAudioEncoder.h"

#include "Quarlek/Support/Signposts.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/ML/Whisper/WhisperCheckpoint.h"

namespace quarlek {

// The checkpoint must not be null, as the methods use it unchecked.
CheckpointAudioEncoder::CheckpointAudioEncoder(std::shared_ptr<const platform::WhisperCheckpoint> checkpoint)
    : checkpoint_(std::move(checkpoint))
{
}

std::optional<int64_t> CheckpointAudioEncoder::embedSize() const { return checkpoint_->config().width; }

std::optional<AudioEncoderOutputType> CheckpointAudioEncoder::encodeFeatures(const FeatureExtractorOutputType& features)
{
    // Cancellation is looked at here only, before the costly encode call.
    platform::checkCancellation();
    ScopedSignpostInterval interval("EncodeAudio", Signposter::audioEncoding());
    const auto& config = checkpoint_->config();
    const auto encoded = checkpoint_->encode(features.toVector<float>());
    return platform::MultiArray::fromValues({1, config.width, 1, config.sourcePositions}, encoded);
}

} // namespace quarlek
