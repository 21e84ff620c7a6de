/*
 * Validates an encoder output array once, then hands out single time frames from it whichever way
 * its time and hidden axes are ordered. The constructor settles the axes, strides, usable frame
 * count and base pointer, and throws if the array does not fit. copyFrame relies on those stored
 * values and adds the checks that concern the copy itself, so a frame costs one pointer offset and
 * one copy.
 */
#include "ZerrantAudio/ASR/EncoderFrameView.h"

#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/DSP/Blas.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace zerrant {

namespace {

bool fitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

} // namespace

EncoderFrameView::EncoderFrameView(platform::MultiArray encoderOutput, int64_t validLength, int64_t expectedHiddenSize)
    : array_(std::move(encoderOutput))
    , hiddenSize_(expectedHiddenSize)
{
    const auto& shape = array_.shape();
    if (shape.size() != 3)
        throw ASRError::processingFailed("Invalid encoder output shape: " + platform::shapeText(shape));
    if (shape[0] != 1)
        throw ASRError::processingFailed("Unsupported batch dimension: " + std::to_string(shape[0]));
    // Axis 1 is tried first, so when both extents equal the expected size the array is read as [1,
    // hidden, T].
    if (shape[1] == expectedHiddenSize) {
        hiddenAxis_ = 1;
        timeAxis_ = 2;
    } else if (shape[2] == expectedHiddenSize) {
        hiddenAxis_ = 2;
        timeAxis_ = 1;
    } else {
        throw ASRError::processingFailed("Encoder hidden size mismatch: " + platform::shapeText(shape) + ", expected "
            + std::to_string(expectedHiddenSize));
    }
    timeStride_ = array_.strides()[timeAxis_];
    hiddenStride_ = array_.strides()[hiddenAxis_];
    // The valid length can only shorten the time extent, never pass it: 188 frames with a valid
    // length of 100 leave 100. A zero or negative length is refused just below.
    count_ = std::min(shape[timeAxis_], validLength);
    if (count_ < 1)
        throw ASRError::processingFailed("Encoder output has no frames");
    if (array_.dataType() != platform::MultiArrayDataType::float32)
        throw ASRError::processingFailed("Unsupported encoder output type: " + std::string(platform::name(array_.dataType())));
    // A negative stride would have the strided copy walk from the far end of
    // the frame, reversing it; such arrays are refused, not guessed at.
    if (timeStride_ < 0 || hiddenStride_ < 0)
        throw ASRError::processingFailed("Unsupported encoder output stride");
    // Taken after the float32 check, because copyFrame steps this pointer in whole floats.
    base_ = array_.data<float>();
}

void EncoderFrameView::copyFrame(int64_t index, float* destination, int64_t destinationStride) const
{
    if (index < 0 || index >= count_)
        throw ASRError::processingFailed("Encoder frame index out of range: " + std::to_string(index));
    // The constructor refuses only negative strides. A zero stride would read the same element for
    // every hidden value.
    if (hiddenStride_ == 0)
        throw ASRError::processingFailed("Invalid hidden stride: 0");
    // The strided copy takes 32-bit counts and strides, so these checks keep the casts below from
    // changing a value.
    if (!fitsInt32(hiddenSize_))
        throw ASRError::processingFailed("Hidden size exceeds supported range");
    if (!fitsInt32(hiddenStride_))
        throw ASRError::processingFailed("Hidden stride exceeds supported range");
    if (!fitsInt32(destinationStride))
        throw ASRError::processingFailed("Destination stride exceeds supported range");
    // Strides count elements, not bytes. In a packed [1, 4, 3] array with hidden size 4, the time
    // stride is 1 and the hidden stride 3, so frame 2 starts at element 2 and reads elements 2, 5,
    // 8 and 11.
    const float* source = base_ + index * timeStride_;
    // With both strides 1 the frame is one solid block. memmove allows the destination to overlap
    // the array, and a frame copied onto itself needs no work.
    if (hiddenStride_ == 1 && destinationStride == 1) {
        if (source != destination)
            std::memmove(destination, source, static_cast<size_t>(hiddenSize_) * sizeof(float));
        return;
    }
    // For a positive stride the destination needs room for (hiddenSize_ - 1) × destinationStride +
    // 1 floats; the slots between the written values are left untouched.
    platform::blas::copy(static_cast<int32_t>(hiddenSize_), source, static_cast<int32_t>(hiddenStride_), destination,
        static_cast<int32_t>(destinationStride));
}

} // namespace zerrant
