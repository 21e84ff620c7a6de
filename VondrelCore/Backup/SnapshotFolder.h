#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <optional>
#include <string>

namespace vondrel {

// One folder; the parent becomes its id.
struct SnapshotFolder {
    platform::Uuid id;
    std::string name;
    std::optional<platform::Uuid> parentFolderID;

    bool operator==(const SnapshotFolder&) const = default;
};

void to_json(platform::Json& json, const SnapshotFolder& record);
// Throws platform::JsonError.
void from_json(const platform::Json& json, SnapshotFolder& record);

} // namespace vondrel
