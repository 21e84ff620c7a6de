#pragma once

#include "Platform/Values/Json.h"

#include <string>
#include <vector>

namespace quarlek {

// The model folders of one device family: its default, those it runs and the
// known ones it does not (filled in by the owning ModelSupportConfig).
struct ModelSupport {
    std::string defaultModel;
    std::vector<std::string> supported;
    std::vector<std::string> disabled;

    bool operator==(const ModelSupport&) const = default;
};

// {"default": …, "supported": […]}; "disabled" is neither written nor read.
void to_json(platform::Json& json, const ModelSupport& support);
void from_json(const platform::Json& json, ModelSupport& support);

} // namespace quarlek
