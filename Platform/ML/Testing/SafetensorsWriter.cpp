/*
 * Builds a safetensors file in memory: an 8-byte little-endian header length, a JSON header, then
 * the tensor data. One pass over the tensors appends their values and records their offsets, which
 * count from the start of the data and not of the file. Writing to disk is a thin layer over those
 * bytes.
 */
#include "Platform/ML/Testing/SafetensorsWriter.h"

#include "Platform/ML/Float16.h"
#include "Platform/Values/Json.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace platform::testsupport {

namespace {

const char* typeName(SafetensorsFile::DataType type)
{
    using Type = SafetensorsFile::DataType;
    switch (type) {
    case Type::float32: return "F32";
    case Type::float16: return "F16";
    case Type::bfloat16: return "BF16";
    case Type::int64: return "I64";
    default: throw std::invalid_argument("safetensors are written in float32, float16, bfloat16 or int64");
    }
}

// Any type other than float32, int64 and float16 is encoded as bfloat16 here, so callers must have
// passed the type through typeName first, which throws for the unsupported ones.
void append(std::string& data, float value, SafetensorsFile::DataType type)
{
    using Type = SafetensorsFile::DataType;
    if (type == Type::float32) {
        data.append(reinterpret_cast<const char*>(&value), 4);
    } else if (type == Type::int64) {
        const int64_t integer = std::llround(value);
        data.append(reinterpret_cast<const char*>(&integer), 8);
    } else {
        uint16_t half;
        if (type == Type::float16) {
            half = floatToHalfBits(value);
        } else {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            // The carry does the rounding: the tie 0x3F808000 becomes 0x3F80FFFF and keeps 0x3F80,
            // while the tie 0x3F818000 becomes 0x3F820000 and goes up to the even 0x3F82.
            bits += 0x7FFF + ((bits >> 16) & 1); // to nearest, ties to even
            half = static_cast<uint16_t>(bits >> 16);
        }
        data.append(reinterpret_cast<const char*>(&half), 2);
    }
}

} // namespace

std::string safetensorsBytes(const std::vector<NamedWeights>& tensors, SafetensorsFile::DataType dataType)
{
    std::string data;
    Json header = Json::object();
    header["__metadata__"] = {{"format", "pt"}};
    for (const auto& tensor : tensors) {
        const auto type = tensor.storedAs.value_or(dataType);
        const char* name = typeName(type);
        const size_t begin = data.size();
        for (float value : tensor.values)
            append(data, value, type);
        header[tensor.name] = {{"dtype", name}, {"shape", tensor.shape}, {"data_offsets", {begin, data.size()}}};
        // Padding follows the recorded end offset, so it belongs to no tensor: three float16
        // values give offsets 0 and 6, and the next tensor begins at 8.
        data.append((8 - data.size() % 8) % 8, '\0');
    }
    std::string headerText = header.dump();
    // Spaces are valid trailing JSON whitespace and count in the length, which keeps the data's
    // start a multiple of 8 in the file.
    headerText.append((8 - headerText.size() % 8) % 8, ' ');
    std::string bytes(8, '\0');
    for (size_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((uint64_t(headerText.size()) >> (8 * i)) & 0xFF);
    return bytes + headerText + data;
}

void writeSafetensors(const std::filesystem::path& file, const std::vector<NamedWeights>& tensors,
    SafetensorsFile::DataType dataType)
{
    std::ofstream stream(file, std::ios::binary);
    const std::string bytes = safetensorsBytes(tensors, dataType);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream)
        throw std::runtime_error("Cannot write " + file.string());
}

} // namespace platform::testsupport
