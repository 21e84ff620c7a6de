/*
 * Declares a plain template record and its JSON conversions.
 */
#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <string>

namespace vondrel {

// One notes template.
struct SnapshotTemplate {
    platform::Uuid id;
    std::string name;
    std::string prompt;
    std::string structure;
    // Has no default value, so assign it or decode into the record before reading or comparing it.
    bool isCustom;

    bool operator==(const SnapshotTemplate&) const = default;
};

void to_json(platform::Json& json, const SnapshotTemplate& record);
// Throws platform::JsonError.
void from_json(const platform::Json& json, SnapshotTemplate& record);

} // namespace vondrel
