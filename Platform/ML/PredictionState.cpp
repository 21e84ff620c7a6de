/*
 * Keeps a model's state tensors as an ordered list of name and buffer pairs and lends one buffer
 * at a time to a callback, under the mutex.
 */
#include "Platform/ML/PredictionState.h"

#include "Platform/ML/ModelError.h"

namespace platform {

PredictionState::PredictionState(uint64_t modelIdentifier, std::vector<std::pair<std::string, MultiArray>> buffers)
    : modelIdentifier_(modelIdentifier)
    , buffers_(std::move(buffers))
{
}

std::vector<std::string> PredictionState::names() const
{
    std::vector<std::string> names;
    for (const auto& entry : buffers_)
        names.push_back(entry.first);
    return names;
}

void PredictionState::withMultiArray(const std::string& name, const std::function<void(MultiArray&)>& body)
{
    // Held while `body` runs, so a body that calls withMultiArray on the same state would lock a
    // non-recursive mutex twice.
    std::lock_guard lock(mutex_);
    for (auto& entry : buffers_) {
        if (entry.first == name) {
            body(entry.second);
            return;
        }
    }
    throw ModelError(ModelError::Kind::stateMismatch, "The model has no state named \"" + name + "\".");
}

} // namespace platform
