#pragma once

// The stages' access to a checkpoint's tensors as libtorch tensors, for the
// sources that include torch. This header itself stays free of torch.

#include "Platform/ML/ModelError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace at {
class Tensor;
}

namespace platform {

class TorchCheckpoint;

class CheckpointTensors {
public:
    explicit CheckpointTensors(const TorchCheckpoint& checkpoint)
        : checkpoint_(checkpoint)
    {
    }

    // A float32 copy of the tensor, which must have `shape`.
    at::Tensor take(const std::string& name, const std::vector<int64_t>& shape) const;
    // The tensor's shape; missing() when the checkpoint lacks it, and
    // refused when the tensor repeats its storage's elements.
    std::vector<int64_t> shapeOf(const std::string& name) const;
    // misshapen() unless the tensor has `shape`: a partner's shape checked
    // before the tensor whose shape the file gave is copied.
    void expect(const std::string& name, const std::vector<int64_t>& shape) const;

    ModelError missing(const std::string& name) const;
    // "… the tensor <name> has the shape [..], not <wanted>."
    ModelError misshapen(const std::string& name, const std::string& wanted) const;

private:
    const TorchCheckpoint& checkpoint_;
};

} // namespace platform
