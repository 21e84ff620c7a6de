#pragma once

#include "Platform/Values/Json.h"
#include "Quarlek/Models/ModelSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// One device family: its chips, its hardware identifiers (or their prefixes)
// and its models.
struct DeviceSupport {
    std::optional<std::string> chips;
    std::vector<std::string> identifiers;
    ModelSupport models;

    bool operator==(const DeviceSupport&) const = default;
};

void to_json(platform::Json& json, const DeviceSupport& support);
void from_json(const platform::Json& json, DeviceSupport& support);

} // namespace quarlek
