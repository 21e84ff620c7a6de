#pragma once

#include "Platform/ML/MultiArray.h"

#include <string_view>

namespace zerrant::StreamingEncoderOutput {

// Refuses a streaming encoder's output that is not [1, H, T], before its
// frames are counted: another shape would read as no frames and decode
// nothing. Throws ASRError::processingFailed naming the model and the shape.
void requireFrameLayout(const platform::MultiArray& encoded, std::string_view modelName);

} // namespace zerrant::StreamingEncoderOutput
