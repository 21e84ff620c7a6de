#pragma once

#include "Platform/ML/Checkpoint/NumpyArray.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platform {

// numpy's .npz: a zip archive of <name>.npy members, stored (savez) or
// deflated (savez_compressed), read whole. Every member is checked as the
// zip and the arrays are (ZipDirectory, NumpyArray); a deflated member must
// inflate to exactly its declared size, at most NumpyArray::kMaxBytes.
// Throws ModelError(invalidModule) naming the file and the fault.
class NumpyArchive {
public:
    static NumpyArchive open(const std::filesystem::path& file);

    bool contains(const std::string& name) const { return arrays_.count(name) != 0; }
    // The array saved under `name` (without ".npy"); ModelError naming the
    // file and the array when it lacks one.
    const NumpyArray& array(const std::string& name) const;
    // Its elements as double in row-major order, checked against `shape`.
    std::vector<double> doubles(const std::string& name, const std::vector<int64_t>& shape) const;
    const std::map<std::string, NumpyArray>& arrays() const { return arrays_; }

private:
    std::map<std::string, NumpyArray> arrays_;
    std::filesystem::path path_;
};

} // namespace platform
