/*
 * Runs one decoder step of a checkpoint per prediction and packs the result in the form the base
 * class expects. The size queries are answered from the checkpoint's configuration.
 * predictLogits() first finds or builds the window for the encoder output, under a mutex, then
 * steps it outside the lock with the token, its position and the caller's key/value cache. It
 * returns the logits with one position's new keys, values and alignment, and leaves writing them
 * into the cache to the caller.
 */
#include "Quarlek/TextDecoder/CheckpointTextDecoder.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/MultiArrayDataType.h"
#include "Platform/ML/Whisper/WhisperCheckpoint.h"

#include <span>

namespace quarlek {

// Pairs a started window with the encoder output it belongs to, so a later call can tell whether
// it still applies.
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
    // The layers' channels are stacked in one dimension: 2 layers of width 64 give 128.
    return checkpoint_->config().decoderLayers * checkpoint_->config().width;
}

std::optional<int64_t> CheckpointTextDecoder::windowSize() const { return checkpoint_->config().sourcePositions; }

std::optional<int64_t> CheckpointTextDecoder::embedSize() const { return checkpoint_->config().width; }

TextDecoderMLMultiArrayOutputType CheckpointTextDecoder::predictLogits(const TextDecoderMLMultiArrayInputType& input)
{
    // Checked before any work, so a cancelled task does not start a window.
    platform::checkCancellation();
    std::shared_ptr<const CurrentWindow> current;
    {
        // The lock is held while a window is built, so calls arriving with the same encoder output
        // wait for it rather than building their own.
        std::lock_guard lock(windowMutex_);
        if (!window_ || !window_->encoderOutput.isSameArray(input.encoderOutputEmbeds)) {
            auto made = std::make_shared<CurrentWindow>();
            made->encoderOutput = input.encoderOutputEmbeds;
            made->window = checkpoint_->startWindow(input.encoderOutputEmbeds.toVector<float>());
            // Assigned last: if startWindow() throws, the previous window stays in place.
            window_ = std::move(made);
        }
        // This copy of the pointer keeps the window alive during the step, even if another call
        // replaces window_ meanwhile.
        current = window_;
    }
    const auto& config = checkpoint_->config();
    const int64_t channels = config.decoderLayers * config.width;
    // The cache's last dimension is its number of positions.
    const int64_t positions = input.keyCache.shape().back();
    const auto token = static_cast<int64_t>(input.inputIds.value(0));
    const auto position = static_cast<int64_t>(input.cacheLength.value(0));
    using platform::MultiArray;
    // The recogniser's float16 cache is read in place; any other one is converted whole.
    const auto halfBits = [](const MultiArray& cache) {
        return std::span<const uint16_t>(static_cast<const uint16_t*>(cache.dataPointer()), static_cast<size_t>(cache.count()));
    };
    // Both caches must qualify, as one float32 cache sends both through conversion. They must be
    // contiguous because the spans read count() values in a row from the data pointer.
    const bool inPlace = input.keyCache.dataType() == platform::MultiArrayDataType::float16
        && input.valueCache.dataType() == platform::MultiArrayDataType::float16 && input.keyCache.isContiguous()
        && input.valueCache.isContiguous();
    const auto step = inPlace
        ? current->window->step(token, position, halfBits(input.keyCache), halfBits(input.valueCache), positions)
        : current->window->step(token, position, input.keyCache.toVector<float>(), input.valueCache.toVector<float>(),
            positions);
    // The step's keys and values in the cache's own type, a float16 cache's
    // converted in one pass: the cache update then copies them as they are
    // rather than converting each on its way into the cache.
    const auto slice = [&](const std::vector<float>& values) {
        // Holds a single position, with `channels` values for all layers together.
        if (!inPlace)
            return MultiArray::fromValues({1, channels, 1, 1}, values);
        MultiArray half({1, channels, 1, 1}, platform::MultiArrayDataType::float16);
        platform::convertFloatToHalf(values.data(), static_cast<uint16_t*>(half.dataPointer()), values.size());
        return half;
    };
    return {MultiArray::fromValues({1, 1, config.vocabularySize}, step.logits),
        DecodingCache{slice(step.keys), slice(step.values), MultiArray::fromValues({1, config.sourcePositions}, step.alignment)}};
}

} // namespace quarlek
