/*
 * Answers a device's model lookup from the given table, or from the built-in one when config is
 * empty.
 */
#include "Quarlek/Models/DeviceModelSupport.h"

#include "Quarlek/Models/Constants.h"

namespace quarlek::ModelUtilities {

ModelSupport modelSupport(std::string_view deviceIdentifier, const std::optional<ModelSupportConfig>& config)
{
    return (config ? *config : Constants::fallbackModelSupportConfig()).modelSupport(deviceIdentifier);
}

} // namespace quarlek::ModelUtilities
