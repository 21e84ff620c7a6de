#pragma once

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class CompiledModel;

// The state tensors of a stateful model, made by CompiledModel::makeState()
// and passed to its predictions, which read and update them. One prediction
// uses a state at a time; others with the same state wait their turn.
class PredictionState {
public:
    PredictionState(const PredictionState&) = delete;
    PredictionState& operator=(const PredictionState&) = delete;

    std::vector<std::string> names() const;
    // Runs `body` with the named buffer while no prediction uses the state.
    // The buffer holds the values in the type the model computes in (float32
    // for a float16 state). Throws ModelError(stateMismatch) for an unknown name.
    void withMultiArray(const std::string& name, const std::function<void(MultiArray&)>& body);

private:
    friend class CompiledModel;
    PredictionState(uint64_t modelIdentifier, std::vector<std::pair<std::string, MultiArray>> buffers);

    uint64_t modelIdentifier_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, MultiArray>> buffers_;
};

} // namespace platform
