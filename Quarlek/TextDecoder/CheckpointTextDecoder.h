#pragma once

#include "Quarlek/TextDecoder/TextDecoder.h"

#include <memory>
#include <mutex>

namespace platform {
class WhisperCheckpoint;
}

namespace quarlek {

// The decoder stage of a public checkpoint. Decoding, fallback, language
// detection and word timings are TextDecoder's; each prediction runs the
// checkpoint's decoder over the inputs' own key/value cache. The
// cross-attention keys and values are computed once per encoder output (the
// last window's are kept).
class CheckpointTextDecoder : public TextDecoder {
public:
    // The cache positions of one window, as the TorchScript decoders have them.
    static constexpr int64_t kCachePositions = 224;

    explicit CheckpointTextDecoder(std::shared_ptr<const platform::WhisperCheckpoint> checkpoint);
    ~CheckpointTextDecoder() override;

    bool supportsWordTimestamps() const override;
    std::optional<int64_t> logitsSize() const override;
    std::optional<int64_t> kvCacheEmbedDim() const override;
    std::optional<int64_t> kvCacheMaxSequenceLength() const override { return kCachePositions; }
    std::optional<int64_t> windowSize() const override;
    std::optional<int64_t> embedSize() const override;

    // platform::CancellationError in a cancelled task; std::invalid_argument
    // for inputs out of range.
    TextDecoderMLMultiArrayOutputType predictLogits(const TextDecoderMLMultiArrayInputType& input) override;

private:
    struct CurrentWindow;

    std::shared_ptr<const platform::WhisperCheckpoint> checkpoint_;
    std::mutex windowMutex_;
    std::shared_ptr<const CurrentWindow> window_;
};

} // namespace quarlek
