/*
 * Reads and writes one row of token scores in place, whatever its stride and whether it holds 16-
 * or 32-bit floats. The constructor checks the layout once and keeps a raw pointer, so the array's
 * storage must live as long as the object is used. Single scores are reached through the stride,
 * while range maxima and copies take a faster path when the scores are dense float32.
 */
#include "Quarlek/LogitsFilters/LogitsAccess.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace quarlek {

// Rank 0 is handled before back(), since an empty shape has no last element.
LogitsAccess::LogitsAccess(const platform::MultiArray& logits)
    : data_(logits.dataPointer())
    , size_(logits.rank() == 0 ? 0 : logits.shape().back())
    , stride_(logits.rank() == 0 ? 1 : logits.strides().back())
    , half_(logits.dataType() == platform::MultiArrayDataType::float16)
{
    // Comparing the total count with the last dimension rejects further rows: 1 × 2 × 5 counts 10,
    // not 5, and throws.
    if (logits.rank() == 0 || logits.count() != size_)
        throw std::invalid_argument("logits must have the shape 1 × 1 × V, not " + logits.description());
    if (!half_ && logits.dataType() != platform::MultiArrayDataType::float32)
        throw std::invalid_argument("logits must hold 16- or 32-bit floats, not " + logits.description());
}

// Not bounds-checked, unlike set(): the id must lie in [0, size()).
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
    // With size 10, [8, 20) becomes [8, 10); a range that is empty after clamping writes nothing.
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
    // The range test below also keeps largest() from getting an offset or count outside the array.
    if (const float* data = contiguousFloats())
        return begin < end ? largest(data + begin, end - begin) : -std::numeric_limits<float>::infinity();
    float best = -std::numeric_limits<float>::infinity();
    for (int64_t token = begin; token < end; ++token)
        best = std::max(best, (*this)[token]);
    return best;
}

float LogitsAccess::largest(const float* values, int64_t count)
{
    float best = -std::numeric_limits<float>::infinity();
    int64_t i = 0;
#if defined(__SSE__)
    // maxps(v, lane) is lane < v ? v : lane, as std::max(lane, v): a NaN
    // value never replaces a lane.
    __m128 lanes[4];
    for (auto& lane : lanes)
        lane = _mm_set1_ps(best);
    // Handles 16 values per pass in four registers; 35 values take two passes and leave 3 for the
    // scalar loop at the end.
    for (; i + 16 <= count; i += 16)
        for (int j = 0; j < 4; ++j)
            lanes[j] = _mm_max_ps(_mm_loadu_ps(values + i + 4 * j), lanes[j]);
    alignas(16) float spread[16];
    for (int j = 0; j < 4; ++j)
        _mm_store_ps(spread + 4 * j, lanes[j]);
    for (const float lane : spread)
        best = std::max(best, lane);
#endif
    for (; i < count; ++i)
        best = std::max(best, values[i]);
    return best;
}

int64_t LogitsAccess::firstLargest(const float* values, int64_t count)
{
    // std::max_element keeps a leading NaN because nothing compares greater than it, hence index
    // 0.
    if (count <= 1 || std::isnan(values[0]))
        return 0;
    // {1, NaN, 3, 3} gives 3 here, and the find below returns index 2.
    const float best = largest(values, count);
    // Equal to a largest that is no NaN: the first of them (either zero
    // where the largest is a zero), as std::max_element keeps the first.
    return int64_t(std::find(values, values + count, best) - values);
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
