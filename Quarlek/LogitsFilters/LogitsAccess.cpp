#include "Quarlek/LogitsFilters/LogitsAccess.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace quarlek {

LogitsAccess::LogitsAccess(const platform::MultiArray& logits)
    : data_(logits.dataPointer())
    , size_(logits.rank() == 0 ? 0 : logits.shape().back())
    , stride_(logits.rank() == 0 ? 1 : logits.strides().back())
    , half_(logits.dataType() == platform::MultiArrayDataType::float16)
{
    if (logits.rank() == 0 || logits.count() != size_)
        throw std::invalid_argument("logits must have the shape 1 × 1 × V, not " + logits.description());
    if (!half_ && logits.dataType() != platform::MultiArrayDataType::float32)
        throw std::invalid_argument("logits must hold 16- or 32-bit floats, not " + logits.description());
}

float LogitsAccess::operator[](int64_t token) const
{
    if (half_)
        return platform::halfBitsToFloat(static_cast<const uint16_t*>(data_)[token * stride_]);
    return static_cast<const float*>(data_)[token * stride_];
}

void LogitsAccess::set(int64_t token, float value)
{
    if (token < 0 || token >= size_)
        return;
    if (half_)
        static_cast<uint16_t*>(data_)[token * stride_] = platform::floatToHalfBits(value);
    else
        static_cast<float*>(data_)[token * stride_] = value;
}

void LogitsAccess::fill(int64_t begin, int64_t end, float value)
{
    begin = std::max<int64_t>(begin, 0);
    end = std::min(end, size_);
    if (half_) {
        const auto bits = platform::floatToHalfBits(value);
        auto* data = static_cast<uint16_t*>(data_);
        for (int64_t token = begin; token < end; ++token)
            data[token * stride_] = bits;
    } else {
        auto* data = static_cast<float*>(data_);
        for (int64_t token = begin; token < end; ++token)
            data[token * stride_] = value;
    }
}

float LogitsAccess::max(int64_t begin, int64_t end) const
{
    begin = std::max<int64_t>(begin, 0);
    end = std::min(end, size_);
    float best = -std::numeric_limits<float>::infinity();
    if (!half_ && stride_ == 1) {
        const auto* data = static_cast<const float*>(data_);
        for (int64_t token = begin; token < end; ++token)
            best = std::max(best, data[token]);
    } else {
        for (int64_t token = begin; token < end; ++token)
            best = std::max(best, (*this)[token]);
    }
    return best;
}

void LogitsAccess::copyTo(std::vector<float>& destination) const
{
    destination.resize(size_t(size_));
    if (!half_ && stride_ == 1)
        std::copy_n(static_cast<const float*>(data_), size_, destination.begin());
    else
        for (int64_t token = 0; token < size_; ++token)
            destination[size_t(token)] = (*this)[token];
}

} // namespace quarlek
