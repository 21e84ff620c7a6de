#pragma once

#include "Quarlek/Support/Signposts.h"

#include "Platform/ML/CompiledModel.h"

#include <optional>
#include <string>
#include <string_view>

namespace quarlek {

// The interval a stage marks around its prediction.
struct StageSignpost {
    std::string_view name;
    const Signposter& signposter;
};

// One prediction of a model stage: WhisperError::modelsUnavailable("Models
// are unavailable") without a model, then a cancellation check, then the
// prediction inside the stage's signpost interval (closed on failure too).
// Returns the named output array as the model gave it, or nothing.
std::optional<platform::MultiArray> predictStage(const std::optional<platform::CompiledModel>& model,
    const platform::FeatureProvider& input, const std::string& outputName, StageSignpost signpost);

} // namespace quarlek
