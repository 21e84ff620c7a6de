#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {
class MultiArray;
}

// Flat arrays to and from the runtime's arrays. A value count that its shape
// does not hold is refused with StyleTTS2Error::invalidTensorShape naming
// `stage`, before anything is copied.
namespace zerrant::StyleTTS2MultiArray {

platform::MultiArray float32(std::span<const float> values, const std::vector<int64_t>& shape, const std::string& stage);
platform::MultiArray int32(std::span<const int32_t> values, const std::vector<int64_t>& shape, const std::string& stage);
// Every element in logical (row-major) order, whatever the strides and the
// element type: an output may be a transposed view of its storage.
std::vector<float> floats(const platform::MultiArray& array);
std::vector<int64_t> shape(const platform::MultiArray& array);

} // namespace zerrant::StyleTTS2MultiArray
