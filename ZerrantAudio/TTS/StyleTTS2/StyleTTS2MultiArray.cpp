#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2MultiArray.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"

#include "Platform/ML/MultiArray.h"

namespace zerrant::StyleTTS2MultiArray {

namespace {

void requireCount(size_t count, const std::vector<int64_t>& shape, const std::string& stage)
{
    int64_t expected = 1;
    for (const auto d : shape) {
        if (d < 0)
            throw StyleTTS2Error::invalidTensorShape(stage, platform::shapeText(shape), std::to_string(count) + " values");
        expected *= d;
    }
    if (static_cast<int64_t>(count) != expected)
        throw StyleTTS2Error::invalidTensorShape(stage, platform::shapeText(shape), std::to_string(count) + " values");
}

} // namespace

platform::MultiArray float32(std::span<const float> values, const std::vector<int64_t>& shape, const std::string& stage)
{
    requireCount(values.size(), shape, stage);
    return platform::MultiArray::fromValues(shape, values);
}

platform::MultiArray int32(std::span<const int32_t> values, const std::vector<int64_t>& shape, const std::string& stage)
{
    requireCount(values.size(), shape, stage);
    return platform::MultiArray::fromValues(shape, values);
}

std::vector<float> floats(const platform::MultiArray& array) { return array.toVector<float>(); }

std::vector<int64_t> shape(const platform::MultiArray& array) { return array.shape(); }

} // namespace zerrant::StyleTTS2MultiArray
