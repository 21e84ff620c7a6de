#pragma once

#include <nlohmann/json_fwd.hpp>

namespace platform {

// The JSON value of the project (see Json.h), declared only: headers that
// merely pass JSON values along include this, their sources Json.h, so that
// nlohmann/json's heavy header reaches only the files that work with JSON.
using Json = nlohmann::ordered_json;

// A value of a document read in one pass (JsonReader.h).
class JsonReader;

} // namespace platform
