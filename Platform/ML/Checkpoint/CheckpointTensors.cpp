/*
 * Copies a model file's values, read as float32 in the given shape, into a libtorch tensor that
 * owns them.
 */
#include "Platform/ML/Checkpoint/CheckpointTensors.h"

#include "Platform/ML/TensorBridge.h"

#include <torch/torch.h>

namespace platform {

at::Tensor CheckpointTensors::take(const std::string& name, const std::vector<int64_t>& shape) const
{
    return detail::tensorOwning(file_.floats(name, shape), shape);
}

} // namespace platform
