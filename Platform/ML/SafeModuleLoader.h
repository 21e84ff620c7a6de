#pragma once

// Loading a TorchScript module that came from outside (a download) without
// letting it do more than compute. This header itself stays free of torch.

#include <filesystem>
#include <memory>

namespace torch::jit {
struct Module;
}

namespace platform::detail {

// Loads `file` (the model.pt of the model folder `modelFolder`) and returns
// the module in evaluation mode. Before anything in the file runs, the
// archive is checked for code that would run while loading; after loading,
// every method's graph (with the methods and functions it calls inlined)
// must use only the operators isAllowedOperator allows and no custom
// classes, and forward must take and return Dict[str, Tensor]. Its
// recurrent layers and integer divisions check their input before they run
// (the operators themselves do not). Throws
// ModelError(invalidModule) for a file that cannot be read and
// ModelError(unsafeModule) for a module that is refused (naming the operator
// and the method it was found in).
std::shared_ptr<torch::jit::Module> loadSafeModule(const std::filesystem::path& file, const std::filesystem::path& modelFolder);

} // namespace platform::detail
