#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <optional>
#include <string>

namespace vondrel {

// One company.
struct SnapshotCompany {
    platform::Uuid id;
    std::string name;
    std::optional<std::string> domain;

    bool operator==(const SnapshotCompany&) const = default;
};

void to_json(platform::Json& json, const SnapshotCompany& record);
// Throws platform::JsonError.
void from_json(const platform::Json& json, SnapshotCompany& record);

} // namespace vondrel
