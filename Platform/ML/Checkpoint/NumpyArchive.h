#pragma once

#include "Platform/ML/Checkpoint/NumpyArray.h"
#include "Platform/ML/Checkpoint/TensorFile.h"
#include "Platform/ML/ZipDirectory.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MappedFile;

// numpy's .npz: a zip archive of <name>.npy members, stored (savez) or
// deflated (savez_compressed), memory-mapped. open() checks the zip
// (ZipDirectory) and every member's declared size: each at most
// NumpyArray::kMaxBytes, all together within the file's ReadBudget. A member
// is inflated only when asked for, and must inflate to exactly its declared
// size. Throws ModelError(invalidModule) naming the file and the fault.
// Its tensors are its arrays, named without ".npy"; asking for one's shape
// or type reads it.
// Thread-safe once open.
class NumpyArchive : public TensorFile {
public:
    using DataType = TensorDataType;

    static NumpyArchive open(const std::filesystem::path& file);

    const std::filesystem::path& path() const override { return path_; }
    bool contains(const std::string& name) const override;
    // In the archive's order.
    std::vector<std::string> names() const override;
    std::vector<int64_t> shapeOf(const std::string& name) const override { return array(name).shape; }
    DataType dataTypeOf(const std::string& name) const override { return array(name).dataType; }
    std::vector<float> floats(const std::string& name) const override;
    using TensorFile::floats;

    // The array saved under `name`, read now; missing() when it lacks one.
    NumpyArray array(const std::string& name) const;
    // Its elements as double in row-major order, checked against `shape`.
    std::vector<double> doubles(const std::string& name, const std::vector<int64_t>& shape) const;

protected:
    std::string_view itemNoun() const override { return "array"; }

private:
    const ZipDirectory::Entry* member(const std::string& name) const;

    std::shared_ptr<const MappedFile> mapping_;
    ZipDirectory directory_;
    std::filesystem::path path_;
};

} // namespace platform
