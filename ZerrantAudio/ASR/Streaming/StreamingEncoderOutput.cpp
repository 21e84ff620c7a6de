/*
 * Checks the dimensions of an encoder's output and throws a descriptive error when they do not
 * fit.
 */
#include "ZerrantAudio/ASR/Streaming/StreamingEncoderOutput.h"

#include "ZerrantAudio/Shared/ASRError.h"

#include <string>

namespace zerrant::StreamingEncoderOutput {

void requireFrameLayout(const platform::MultiArray& encoded, std::string_view modelName)
{
    const auto& shape = encoded.shape();
    // The rank is tested first, so an empty shape never reaches shape[0]. H and T may have any
    // size.
    if (shape.size() != 3 || shape[0] != 1)
        throw ASRError::processingFailed("Encoder output of " + std::string(modelName) + " has shape "
            + platform::shapeText(shape) + ", expected [1, H, T]");
}

} // namespace zerrant::StreamingEncoderOutput
