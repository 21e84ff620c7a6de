#pragma once

#include "Platform/ML/Checkpoint/TensorDataType.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An array of numpy's .npy format: "\x93NUMPY", a version, a header length
// (2 bytes in version 1, 4 in versions 2 and 3), a dict literal naming the
// element type, the order and the shape, then the data. Read whole into
// memory; only little-endian (or single-byte) numbers: f4, f8, i4, i8, u1.
class NumpyArray {
public:
    std::string descr; // as written, e.g. "<f8"
    TensorDataType dataType = TensorDataType::float64; // what descr names
    std::vector<int64_t> shape; // () holds one element
    bool fortranOrder = false;

    // Throws ModelError(invalidModule) "The file <where> …": a bad magic or
    // version, a header past the bytes or longer than 64 KiB, a header that
    // is not numpy's dict, an unsupported type, a shape whose size overflows
    // or does not match the data.
    static NumpyArray parse(std::string_view bytes, const std::string& where);
    static NumpyArray read(const std::filesystem::path& file);
    // Far above the arrays these files hold (a PLDA's are some hundred kilobytes).
    static constexpr uint64_t kMaxBytes = 256u << 20;

    int64_t elementCount() const;
    // The elements as double, in row-major order whatever the stored order.
    std::vector<double> doubles() const;

private:
    std::string data_; // the stored elements, in the stored order
};

} // namespace platform
