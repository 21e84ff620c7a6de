#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vondrel {

class PersistentModel;

// The coded form of one property value as backing data holds it:
// std::monostate is an optional holding nothing; an enumeration is its raw
// string; a URL is a path; a to-one relationship is the target object (or
// nothing) and a to-many one the list of targets.
using PropertyValue = std::variant<std::monostate, platform::Uuid, std::string, platform::Date, double, int64_t, bool,
    std::filesystem::path, std::vector<std::string>, std::shared_ptr<PersistentModel>,
    std::vector<std::shared_ptr<PersistentModel>>>;

} // namespace vondrel
