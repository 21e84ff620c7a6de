#pragma once

#include "Platform/ML/MultiArray.h"

#include <map>
#include <string>

namespace platform {

// Per-prediction options. An output backing is a caller's array that the
// named output is written into (converted to the backing's element type);
// the result then carries that very array.
struct PredictionOptions {
    std::map<std::string, MultiArray> outputBackings;
};

} // namespace platform
