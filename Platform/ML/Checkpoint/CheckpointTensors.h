#pragma once

// A model file's tensors as libtorch tensors, for the networks that include
// torch. This header itself stays free of torch.

#include "Platform/ML/Checkpoint/TensorFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace at {
class Tensor;
}

namespace platform {

class CheckpointTensors {
public:
    explicit CheckpointTensors(const TensorFile& file)
        : file_(file)
    {
    }

    // A float32 tensor of the file's tensor, which must have `shape`; it
    // owns the values it was read into.
    at::Tensor take(const std::string& name, const std::vector<int64_t>& shape) const;
    // The file's, for the networks that size their weights by what they find.
    std::vector<int64_t> shapeOf(const std::string& name) const { return file_.shapeOf(name); }
    void expect(const std::string& name, const std::vector<int64_t>& shape) const { file_.expect(name, shape); }
    bool contains(const std::string& name) const { return file_.contains(name); }
    ModelError missing(const std::string& name) const { return file_.missing(name); }
    ModelError misshapen(const std::string& name, const std::string& wanted) const { return file_.misshapen(name, wanted); }
    ModelError invalid(std::string_view cause) const { return file_.invalid(cause); }

private:
    const TensorFile& file_;
};

} // namespace platform
