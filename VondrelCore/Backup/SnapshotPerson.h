#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// One person; the company becomes its id.
struct SnapshotPerson {
    platform::Uuid id;
    std::string name;
    std::optional<std::string> email;
    std::vector<std::string> aliases;
    std::optional<platform::Uuid> companyID;

    bool operator==(const SnapshotPerson&) const = default;
};

void to_json(platform::Json& json, const SnapshotPerson& record);
// Throws platform::JsonError.
void from_json(const platform::Json& json, SnapshotPerson& record);

} // namespace vondrel
