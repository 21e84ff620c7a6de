/*
 * Fills one shared, constant block of floats and accepts it only when its size matches the shape;
 * equality compares shape first, then values.
 */
#include "ZerrantAudio/Diarizer/Offline/FrameMatrix.h"

#include <algorithm>
#include <stdexcept>

namespace zerrant {

FrameMatrix::FrameMatrix(int64_t frames, int64_t columns, std::vector<float> values)
    : frames_(frames)
    , columns_(columns)
    , values_(std::make_shared<const std::vector<float>>(std::move(values)))
{
    // The vector has already moved into the block, so its size is read there; 3 frames of 2
    // columns need 6 values.
    if (frames < 0 || columns < 0 || static_cast<int64_t>(values_->size()) != frames * columns)
        throw std::invalid_argument("FrameMatrix: values do not fill frames x columns");
}

FrameMatrix FrameMatrix::zeros(int64_t frames, int64_t columns)
{
    return {frames, columns, std::vector<float>(static_cast<size_t>(frames * columns), 0.0F)};
}

bool operator==(const FrameMatrix& a, const FrameMatrix& b)
{
    if (a.frames_ != b.frames_ || a.columns_ != b.columns_)
        return false;
    const auto x = a.values();
    const auto y = b.values();
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace zerrant
