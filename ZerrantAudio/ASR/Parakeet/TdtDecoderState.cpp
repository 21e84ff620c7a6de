/*
 * Creates, clears and advances the recurrent tensors that the decoder carries from step to step
 * and from window to window. Clearing rewrites the tensors in place, while an update may replace
 * them with the arrays a model returned.
 */
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderState.h"

#include "ZerrantAudio/ML/ANEMemoryUtils.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Concurrency/CancellationError.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace zerrant {

namespace {

platform::MultiArray allocateTensor(int64_t decoderLayers)
{
    try {
        // Thrown inside the try so that it leaves as a processing failure too: 0 layers gives
        // "Failed to allocate decoder state: decoder layers must be at least 1, not 0".
        if (decoderLayers < 1)
            throw std::invalid_argument("decoder layers must be at least 1, not " + std::to_string(decoderLayers));
        auto array = ANEMemoryUtils::createAlignedArray({decoderLayers, 1, TdtDecoderState::hiddenSize},
            platform::MultiArrayDataType::float32, true);
        ANEMemoryUtils::fill(array, 0);
        return array;
    } catch (const std::bad_alloc&) {
        throw ASRError::processingFailed("Failed to allocate decoder state: out of memory");
    } catch (const platform::CancellationError&) {
        // Keeps a cancellation from being reported as an allocation failure.
        throw;
    } catch (const std::exception& error) {
        throw ASRError::processingFailed(std::string("Failed to allocate decoder state: ") + error.what());
    }
}

} // namespace

TdtDecoderState::TdtDecoderState(int64_t decoderLayers)
    : hiddenState(allocateTensor(decoderLayers))
    , cellState(allocateTensor(decoderLayers))
{
}

void TdtDecoderState::reset()
{
    hiddenState.fill(0);
    cellState.fill(0);
    lastToken.reset();
    predictorOutput.reset();
    timeJump.reset();
}

void TdtDecoderState::update(const platform::FeatureProvider& prediction)
{
    // An output that is absent leaves the current tensor in place.
    if (auto h = prediction.multiArray("h_out"))
        hiddenState = *h;
    if (auto c = prediction.multiArray("c_out"))
        cellState = *c;
}

} // namespace zerrant
