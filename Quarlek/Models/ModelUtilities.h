#pragma once

#include "Quarlek/Models/ModelSupportConfig.h"

#include <optional>
#include <string_view>

namespace quarlek::ModelUtilities {

// The models a device supports according to `config`, or to the built-in
// fallback configuration when none is given.
ModelSupport modelSupport(std::string_view deviceIdentifier, const std::optional<ModelSupportConfig>& config = std::nullopt);

} // namespace quarlek::ModelUtilities
