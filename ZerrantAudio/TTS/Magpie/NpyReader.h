#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// Reader of the NumPy .npy subset the Magpie repository ships: versions 1 to
// 3, C order, little-endian float16, float32 or int32, delivered as floats.
// Every format failure is MagpieError::invalidNpyFile(name, reason).
namespace zerrant::NpyReader {

enum class DType {
    float16,
    float32,
    int32
};
inline constexpr int64_t byteWidth(DType type) { return type == DType::float16 ? 2 : 4; }

struct Array {
    std::vector<int64_t> shape;
    DType dtype = DType::float32;
    std::vector<float> data;

    int64_t count() const { return static_cast<int64_t>(data.size()); }
};

// Reads the whole file (file errors pass unchanged) and parses it under the
// file's last path component.
Array load(const std::filesystem::path& url);
Array parse(std::span<const uint8_t> data, const std::string& name);
// Throws unless actual equals expected element by element.
void validateShape(const std::vector<int64_t>& expected, const std::string& name, const std::vector<int64_t>& actual);
// "[110, 768]"
std::string shapeText(const std::vector<int64_t>& shape);

std::tuple<DType, std::vector<int64_t>, bool> parseHeader(std::string_view header, const std::string& name);
std::string headerStringValue(std::string_view key, std::string_view header, const std::string& name);
bool headerBoolValue(std::string_view key, std::string_view header, const std::string& name);
std::vector<int64_t> headerShape(std::string_view header, const std::string& name);
std::vector<float> decodeFloat16(std::span<const uint8_t> bytes);
std::vector<float> decodeInt32(std::span<const uint8_t> bytes);

} // namespace zerrant::NpyReader
