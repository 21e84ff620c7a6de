#include "Platform/ML/Checkpoint/CheckpointTensors.h"

#include <torch/torch.h>

#include <memory>

namespace platform {

at::Tensor CheckpointTensors::take(const std::string& name, const std::vector<int64_t>& shape) const
{
    // The tensor takes over the values rather than copying them.
    auto values = std::make_unique<std::vector<float>>(file_.floats(name, shape));
    auto tensor = torch::from_blob(values->data(), shape, [owned = values.get()](void*) { delete owned; }, torch::kFloat32);
    values.release();
    return tensor;
}

} // namespace platform
