#pragma once

#include "Platform/ML/MultiArray.h"

#include <cstdint>

namespace zerrant {

// A read-only strided view over an encoder output [1, hidden, T] or
// [1, T, hidden] (float32), copying one frame at a time without a transpose.
// Errors are ASRError::processingFailed.
class EncoderFrameView {
public:
    EncoderFrameView(platform::MultiArray encoderOutput, int64_t validLength, int64_t expectedHiddenSize);

    // Writes the frame's hiddenSize() values to destination[i × destinationStride].
    void copyFrame(int64_t index, float* destination, int64_t destinationStride) const;

    int64_t hiddenSize() const { return hiddenSize_; }
    // Usable frames: min(time extent, valid length).
    int64_t count() const { return count_; }
    const platform::MultiArray& array() const { return array_; }
    int timeAxis() const { return timeAxis_; }
    int hiddenAxis() const { return hiddenAxis_; }
    int64_t timeStride() const { return timeStride_; }
    int64_t hiddenStride() const { return hiddenStride_; }
    int64_t timeBaseOffset() const { return 0; }

private:
    platform::MultiArray array_;
    int64_t hiddenSize_ = 0;
    int64_t count_ = 0;
    int timeAxis_ = 2;
    int hiddenAxis_ = 1;
    int64_t timeStride_ = 0;
    int64_t hiddenStride_ = 0;
    const float* base_ = nullptr;
};

} // namespace zerrant
