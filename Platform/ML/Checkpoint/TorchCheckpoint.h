#pragma once

#include "Platform/ML/Checkpoint/TensorFile.h"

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
class ReadBudget;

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
// compressed or missing pickle, a compressed storage, a pickle above
// kMaxPickleBytes or costing more than the file's ReadBudget, a refused
// opcode or global, nesting past CheckpointPickle::kMaxDepth, a storage
// declaring more elements than its entry holds, a tensor reaching past its
// storage or whose element count overflows. Thread-safe once open.
//
// A view that repeats elements (a stride of 0, as an expanded tensor has)
// is read only where the caller says it may be: a file cannot make a copy
// larger than its own storages unasked. Every copy, and every entry turned
// into JSON, is charged first to the one ReadBudget of the open file: views
// of one storage cannot make the copies together outgrow it.
class TorchCheckpoint : public TensorFile {
public:
    using DataType = TensorDataType;
    // Whether a view may repeat its storage's elements.
    enum class Repeats { refused, allowed };
    // A real checkpoint's pickle is some tens of kilobytes.
    static constexpr uint64_t kMaxPickleBytes = 4u << 20;

    struct Tensor {
        DataType dataType = DataType::float32;
        std::vector<int64_t> shape;
        std::vector<int64_t> strides; // in elements
        size_t offset = 0;            // of the first element, in bytes from the start of the file
        bool repeats = false;         // a stride of 0, or more elements than its storage holds
        int64_t elementCount() const; // checked against overflow when the file was opened
    };

    static TorchCheckpoint open(const std::filesystem::path& file);

    // missing() when the file lacks it.
    const Tensor& tensor(const std::string& name) const { return tensorIn(tensors_, name); }
    const std::map<std::string, Tensor>& tensors() const { return tensors_; }

    std::vector<std::string> names() const override { return keysOf(tensors_); }
    bool contains(const std::string& name) const override { return tensors_.count(name) != 0; }
    // Refused for a view that repeats its storage's elements: a network
    // sizes its weights by it, and a repeating view would let a file choose
    // any size.
    std::vector<int64_t> shapeOf(const std::string& name) const override;
    DataType dataTypeOf(const std::string& name) const override { return tensor(name).dataType; }
    // A float32 tensor's elements in row-major order; a view that repeats
    // its elements is refused.
    std::vector<float> floats(const std::string& name) const override { return floats(name, Repeats::refused); }
    using TensorFile::floats;
    std::vector<float> floats(const std::string& name, Repeats repeats) const;
    // The same for a tensor that must have `shape` (and be float32):
    // ModelError(invalidModule) naming the file and the tensor otherwise,
    // before anything is copied.
    std::vector<float> floats(const std::string& name, const std::vector<int64_t>& shape, Repeats repeats) const;
    // An int64 tensor's elements in row-major order.
    std::vector<int64_t> integers(const std::string& name, Repeats repeats = Repeats::refused) const;
    // A float32 tensor over the file's bytes, without copying (a copy only
    // when the bytes are not 4-byte aligned); the array keeps the file mapped.
    // The mapping is read-only: the array is for reading.
    MultiArray array(const std::string& name, Repeats repeats = Repeats::refused) const;

    // The top-level "hyper_parameters" of a training checkpoint; an empty
    // object when there is none.
    const Json& hyperParameters() const;
    // Every top-level entry beside the state dict, as JSON: records as
    // objects with their class under "__class__", tensors as null.
    const Json& information() const;

    const std::filesystem::path& path() const override { return path_; }

protected:
    std::vector<int64_t> storedShapeOf(const std::string& name) const override { return tensor(name).shape; }

private:
    TorchCheckpoint() = default;
    // ModelError(invalidModule) naming the file and the tensor when it
    // repeats elements and `repeats` refuses that.
    void checkRepeats(const std::string& name, const Tensor& tensor, Repeats repeats) const;
    ModelError tensorError(const std::string& name, const std::string& what) const;
    template <typename T>
    std::vector<T> elements(const std::string& name, const Tensor& tensor, Repeats repeats) const;

    std::shared_ptr<const MappedFile> mapping_;
    std::shared_ptr<ReadBudget> budget_;
    std::map<std::string, Tensor> tensors_;
    std::shared_ptr<const Json> hyperParameters_;
    std::shared_ptr<const Json> information_;
    std::filesystem::path path_;
};

} // namespace platform
