#pragma once

#include "Platform/ML/MultiArrayDataType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One state tensor of a stateful model.
struct StateDescription {
    std::string name;
    MultiArrayDataType dataType = MultiArrayDataType::float32;
    std::vector<int64_t> shape;

    friend bool operator==(const StateDescription&, const StateDescription&) = default;
};

} // namespace platform
