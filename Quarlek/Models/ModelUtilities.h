#pragma once

#include "Platform/ML/CompiledModel.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarlek::ModelUtilities {

// The size at `position` of a multi-array feature's declared shape; nothing
// without a model, for an unknown name, a feature of another kind, no
// declared shape or a position outside it.
std::optional<int64_t> getModelInputDimension(const std::optional<platform::CompiledModel>& model,
    std::string_view named, int64_t position);
std::optional<int64_t> getModelOutputDimension(const std::optional<platform::CompiledModel>& model,
    std::string_view named, int64_t position);

} // namespace quarlek::ModelUtilities
