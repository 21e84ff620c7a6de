#include "Quarlek/TextDecoder/CheckpointTextDecoder.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/ML/WhisperCheckpoint.h"

namespace quarlek {

struct CheckpointTextDecoder::CurrentWindow {
    platform::MultiArray encoderOutput; // the array the window was made for
    std::unique_ptr<platform::WhisperCheckpoint::Window> window;
};

CheckpointTextDecoder::CheckpointTextDecoder(std::shared_ptr<const platform::WhisperCheckpoint> checkpoint)
    : checkpoint_(std::move(checkpoint))
{
}

CheckpointTextDecoder::~CheckpointTextDecoder() = default;

bool CheckpointTextDecoder::supportsWordTimestamps() const { return !checkpoint_->config().alignmentHeads.empty(); }

std::optional<int64_t> CheckpointTextDecoder::logitsSize() const { return checkpoint_->config().vocabularySize; }

std::optional<int64_t> CheckpointTextDecoder::kvCacheEmbedDim() const
{
    return checkpoint_->config().decoderLayers * checkpoint_->config().width;
}

std::optional<int64_t> CheckpointTextDecoder::windowSize() const { return checkpoint_->config().sourcePositions; }

std::optional<int64_t> CheckpointTextDecoder::embedSize() const { return checkpoint_->config().width; }

TextDecoderMLMultiArrayOutputType CheckpointTextDecoder::predictLogits(const TextDecoderMLMultiArrayInputType& input)
{
    platform::checkCancellation();
    std::shared_ptr<const CurrentWindow> current;
    {
        std::lock_guard lock(windowMutex_);
        if (!window_ || !window_->encoderOutput.isSameArray(input.encoderOutputEmbeds)) {
            auto made = std::make_shared<CurrentWindow>();
            made->encoderOutput = input.encoderOutputEmbeds;
            made->window = checkpoint_->startWindow(input.encoderOutputEmbeds.toVector<float>());
            window_ = std::move(made);
        }
        current = window_;
    }
    const auto& config = checkpoint_->config();
    const int64_t channels = config.decoderLayers * config.width;
    const int64_t positions = input.keyCache.shape().back();
    const auto step = current->window->step(static_cast<int64_t>(input.inputIds.value(0)),
        static_cast<int64_t>(input.cacheLength.value(0)), input.keyCache.toVector<float>(),
        input.valueCache.toVector<float>(), positions);
    using platform::MultiArray;
    return {MultiArray::fromValues({1, 1, config.vocabularySize}, step.logits),
        DecodingCache{MultiArray::fromValues({1, channels, 1, 1}, step.keys),
            MultiArray::fromValues({1, channels, 1, 1}, step.values),
            MultiArray::fromValues({1, config.sourcePositions}, step.alignment)}};
}

} // namespace quarlek
