/*
 * Freezes a TorchScript module and then optimises the frozen copy, turning a thrown failure into a
 * null result with a reason.
 */
#include "Platform/ML/InferenceOptimization.h"

#include <torch/script.h>

namespace platform::detail {

std::shared_ptr<torch::jit::Module> optimizedForInference(const torch::jit::Module& module, std::string& reason)
{
    try {
        auto frozen = torch::jit::freeze(module);
        return std::make_shared<torch::jit::Module>(torch::jit::optimize_for_inference(frozen));
    } catch (const c10::Error& error) {
        // Caught ahead of std::exception, its base, so that the text can leave out the backtrace.
        reason = error.what_without_backtrace();
    } catch (const std::exception& error) {
        reason = error.what();
    }
    return nullptr;
}

} // namespace platform::detail
