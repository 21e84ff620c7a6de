#pragma once

// Rewriting a loaded TorchScript module for inference. This header itself
// stays free of torch.

#include <memory>
#include <string>

namespace torch::jit {
struct Module;
}

namespace platform::detail {

// A frozen copy of `module` (in evaluation mode): its parameters and
// attributes become constants of forward, batch norms fold into the
// convolutions before them, and convolutions with their activations run in
// oneDNN's own layout where libtorch has it. Answers stay the same within
// float rounding; the module's guards (see SafeModuleLoader.h) stay in place.
// Only forward is kept. Null, with `reason` set, when the module cannot be
// frozen; `module` itself is never changed.
std::shared_ptr<torch::jit::Module> optimizedForInference(const torch::jit::Module& module, std::string& reason);

} // namespace platform::detail
