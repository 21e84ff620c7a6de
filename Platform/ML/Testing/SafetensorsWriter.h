#pragma once

#include "Platform/ML/Checkpoint/SafetensorsFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::testsupport {

struct NamedWeights {
    std::string name;
    std::vector<int64_t> shape;
    std::vector<float> values; // row-major
    // The type this tensor is stored in instead of the file's: int64 for a
    // buffer of ids, as checkpoints carry beside their weights.
    std::optional<SafetensorsFile::DataType> storedAs;
};

// Writes a safetensors file of the tensors in the given type (float16 and
// bfloat16 rounded from the values, int64 only for a tensor storedAs it),
// each tensor's data 8-byte aligned.
void writeSafetensors(const std::filesystem::path& file, const std::vector<NamedWeights>& tensors,
    SafetensorsFile::DataType dataType = SafetensorsFile::DataType::float32);

// The bytes of such a file, for tests that damage them.
std::string safetensorsBytes(const std::vector<NamedWeights>& tensors,
    SafetensorsFile::DataType dataType = SafetensorsFile::DataType::float32);

} // namespace platform::testsupport
