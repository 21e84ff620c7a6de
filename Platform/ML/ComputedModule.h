#pragma once

// The computation behind a model that is written in C++ over libtorch rather
// than loaded from a TorchScript file. Only sources that include torch
// implement or call it; this header itself stays free of torch.

#include <map>
#include <string>
#include <utility>

namespace at {
class Tensor;
}

namespace platform::detail {

class ComputedModule {
public:
    virtual ~ComputedModule() = default;
    // The outputs by feature name from the inputs by feature name, each in
    // the element type its description declares (float16 as float32). Runs
    // from several threads at once; throws to fail the prediction.
    virtual std::map<std::string, at::Tensor> forward(const std::map<std::string, at::Tensor>& inputs) const = 0;
};

// A computed module over weights read once and never changed.
template <typename Weights>
class ComputedModuleOver : public ComputedModule {
public:
    explicit ComputedModuleOver(Weights weights)
        : weights_(std::move(weights))
    {
    }

protected:
    const Weights weights_;
};

} // namespace platform::detail
