#pragma once

#include "Quarlek/Models/ModelSupportConfig.h"

#include <optional>
#include <string_view>

// One of the model utilities (see ModelUtilities.h), apart so that the
// model-file utilities need not know the support tables.
namespace quarlek::ModelUtilities {

// The models a device supports according to `config`, or to the built-in
// fallback configuration when none is given.
ModelSupport modelSupport(std::string_view deviceIdentifier, const std::optional<ModelSupportConfig>& config = std::nullopt);

} // namespace quarlek::ModelUtilities
