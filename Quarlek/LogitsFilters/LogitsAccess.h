#pragma once

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <vector>

namespace quarlek {

// The scores of one position: the last dimension of a logits array whose
// other dimensions are all 1 (1 × 1 × V), held as 32- or 16-bit floats.
// Reads and writes go through the last dimension's stride, straight into the
// array's storage, so a filter or sampler touches no other memory.
class LogitsAccess {
public:
    // Throws std::invalid_argument for an array with a leading dimension
    // other than 1 or an element type other than float32 and float16.
    explicit LogitsAccess(const platform::MultiArray& logits);

    int64_t size() const { return size_; }
    float operator[](int64_t token) const;
    // An id outside the vocabulary writes nothing.
    void set(int64_t token, float value);
    // Writes `value` over [begin, end), clamped to the vocabulary.
    void fill(int64_t begin, int64_t end, float value);
    // The largest score in [begin, end), clamped; negative infinity when empty.
    float max(int64_t begin, int64_t end) const;
    // Every score as a dense float32 run in `destination`, resized to fit.
    void copyTo(std::vector<float>& destination) const;
    // The scores where they lie when they are a dense float32 run, else null.
    const float* contiguousFloats() const { return !half_ && stride_ == 1 ? static_cast<const float*>(data_) : nullptr; }

    // The largest of `count` values, NaNs passed over; negative infinity
    // when there is none. In vector lanes where the processor has them: a
    // vocabulary is read at memory speed, not compared one score at a time.
    static float largest(const float* values, int64_t count);
    // std::max_element's index over `count` values (at least one): the
    // first of the largest, NaNs passed over unless the first value is one.
    static int64_t firstLargest(const float* values, int64_t count);

private:
    void* data_;
    int64_t size_;
    int64_t stride_;
    bool half_;
};

} // namespace quarlek
