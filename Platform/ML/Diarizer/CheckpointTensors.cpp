/*
 * Reads a checkpoint's tensors by name for code that builds weights from them, and turns a missing
 * name into an invalidModule error that names the file. A caller that takes a size from the file
 * asks shapeOf first, checks the tensors that depend on it with expect, and only then copies with
 * take.
 */
#include "Platform/ML/Diarizer/CheckpointTensors.h"

#include "Platform/ML/Checkpoint/TorchCheckpoint.h"

#include <torch/torch.h>

namespace platform {

at::Tensor CheckpointTensors::take(const std::string& name, const std::vector<int64_t>& shape) const
{
    if (!checkpoint_.contains(name))
        throw missing(name);
    auto values = checkpoint_.floats(name, shape);
    // from_blob only borrows the memory of values, which ends with this function; clone gives the
    // tensor its own.
    return torch::from_blob(values.data(), shape, torch::kFloat32).clone();
}

std::vector<int64_t> CheckpointTensors::shapeOf(const std::string& name) const
{
    if (!checkpoint_.contains(name))
        throw missing(name);
    // The stages size their weights by what they read here: a view that
    // repeats its elements would let a file choose any size.
    const auto& tensor = checkpoint_.tensor(name);
    checkpoint_.checkRepeats(name, tensor, TorchCheckpoint::Repeats::refused);
    return tensor.shape;
}

void CheckpointTensors::expect(const std::string& name, const std::vector<int64_t>& shape) const
{
    if (shapeOf(name) != shape)
        throw misshapen(name, shapeText(shape));
}

ModelError CheckpointTensors::missing(const std::string& name) const
{
    return ModelError(ModelError::Kind::invalidModule, "The checkpoint " + checkpoint_.path().string() + " has no tensor " + name + ".");
}

ModelError CheckpointTensors::misshapen(const std::string& name, const std::string& wanted) const
{
    // Looked up again because a caller may report a name the checkpoint lacks.
    const auto shape = checkpoint_.contains(name) ? shapeText(checkpoint_.tensor(name).shape) : std::string("none");
    return ModelError(ModelError::Kind::invalidModule,
        "The checkpoint " + checkpoint_.path().string() + ": the tensor " + name + " has the shape " + shape + ", not " + wanted + ".");
}

} // namespace platform
