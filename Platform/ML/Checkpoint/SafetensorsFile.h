#pragma once

#include "Platform/ML/Checkpoint/TensorFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MappedFile;

// A safetensors weights file, memory-mapped and read only: an 8-byte
// little-endian header length, a JSON header naming each tensor's type,
// shape and byte range, then the data.
//
// open() checks every entry before anything is read: a header or range
// beyond the file, ranges that do not add up to shape × type size (or
// overflow), unknown types, malformed entries, two tensors over the same
// bytes and a header costing more than the file's ReadBudget throw
// ModelError(invalidModule) naming the file and the tensor (or both).
// Nothing is ever read outside the file; every copy is charged to a
// ReadBudget of the file first.
// Thread-safe once open.
class SafetensorsFile : public TensorFile {
public:
    using DataType = TensorDataType;

    struct Tensor {
        DataType dataType;
        std::vector<int64_t> shape;
        size_t offset; // from the start of the file
        size_t byteCount;

        int64_t elementCount() const;
    };

    static SafetensorsFile open(const std::filesystem::path& file);

    // Throws missing() for a name the file lacks.
    const Tensor& tensor(const std::string& name) const { return tensorIn(tensors_, name); }
    const std::map<std::string, Tensor>& tensors() const { return tensors_; }

    const std::filesystem::path& path() const override { return path_; }
    std::vector<std::string> names() const override { return keysOf(tensors_); }
    bool contains(const std::string& name) const override { return tensors_.count(name) != 0; }
    std::vector<int64_t> shapeOf(const std::string& name) const override { return tensor(name).shape; }
    DataType dataTypeOf(const std::string& name) const override { return tensor(name).dataType; }
    // Unaligned data is copied, never read in place.
    std::vector<float> floats(const std::string& name) const override;
    using TensorFile::floats;

private:

    void releasePages(const Tensor& entry) const;

    SafetensorsFile(std::shared_ptr<const MappedFile> mapping, std::map<std::string, Tensor> tensors,
        std::filesystem::path path);

    std::shared_ptr<const MappedFile> mapping_;
    std::map<std::string, Tensor> tensors_;
    std::filesystem::path path_;
};

} // namespace platform
