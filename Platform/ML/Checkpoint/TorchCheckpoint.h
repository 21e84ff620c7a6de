#pragma once

#include "Platform/ML/MultiArray.h"
#include "Platform/Values/JsonFwd.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MappedFile;
class ModelError;

// A PyTorch checkpoint (torch.save's zip archive: <folder>/data.pkl and the
// storages under <folder>/data/), memory-mapped and read for its tensors
// alone. The pickle is run by a machine that knows only what a state dict
// needs (CheckpointPickle): a checkpoint naming any other class or function
// is refused before anything is built from it.
//
// The state dict is the top-level "state_dict" of a training checkpoint, or
// the top-level dict itself when that maps names to tensors. Tensors stay in
// the file; shared storages, offsets and strides are honoured. The other
// top-level entries ("hyper_parameters", the library's versions and
// architecture) are kept as JSON.
//
// open() throws ModelError(invalidModule) naming the file and the fault:
// not a zip archive, entries outside the file or over the same bytes, a
// compressed or missing pickle, a refused opcode or global, nesting past
// CheckpointPickle::kMaxDepth, a storage declaring more elements than its
// entry holds, a tensor reaching past its storage. Thread-safe once open.
class TorchCheckpoint {
public:
    enum class DataType { float32, int64 };

    struct Tensor {
        DataType dataType = DataType::float32;
        std::vector<int64_t> shape;
        std::vector<int64_t> strides; // in elements
        size_t offset = 0;            // of the first element, in bytes from the start of the file
        int64_t elementCount() const;
    };

    static TorchCheckpoint open(const std::filesystem::path& file);

    bool contains(const std::string& name) const { return tensors_.count(name) != 0; }
    // ModelError(invalidModule) naming the file and the tensor when it lacks one.
    const Tensor& tensor(const std::string& name) const;
    const std::map<std::string, Tensor>& tensors() const { return tensors_; }

    // A float32 tensor's elements in row-major order.
    std::vector<float> floats(const std::string& name) const;
    // The same for a tensor that must have `shape` (and be float32):
    // ModelError(invalidModule) naming the file and the tensor otherwise.
    std::vector<float> floats(const std::string& name, const std::vector<int64_t>& shape) const;
    // An int64 tensor's elements in row-major order.
    std::vector<int64_t> integers(const std::string& name) const;
    // A float32 tensor over the file's bytes, without copying (a copy only
    // when the bytes are not 4-byte aligned); the array keeps the file mapped.
    // The mapping is read-only: the array is for reading.
    MultiArray array(const std::string& name) const;

    // The top-level "hyper_parameters" of a training checkpoint; an empty
    // object when there is none.
    const Json& hyperParameters() const;
    // Every top-level entry beside the state dict, as JSON: records as
    // objects with their class under "__class__", tensors as null.
    const Json& information() const;

    const std::filesystem::path& path() const { return path_; }

private:
    TorchCheckpoint() = default;
    ModelError shapeError(const std::string& name, const std::string& what) const;
    template <typename T>
    std::vector<T> elements(const Tensor& tensor) const;

    std::shared_ptr<const MappedFile> mapping_;
    std::map<std::string, Tensor> tensors_;
    std::shared_ptr<const Json> hyperParameters_;
    std::shared_ptr<const Json> information_;
    std::filesystem::path path_;
};

} // namespace platform
