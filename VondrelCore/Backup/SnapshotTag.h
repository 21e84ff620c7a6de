/*
 * Declares a plain tag record whose equality compares the id, name and color together, plus its
 * pair of JSON conversion functions.
 */
#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <string>

namespace vondrel {

// One tag.
struct SnapshotTag {
    platform::Uuid id;
    std::string name;
    std::string color;

    bool operator==(const SnapshotTag&) const = default;
};

void to_json(platform::Json& json, const SnapshotTag& record);
// Throws platform::JsonError.
void from_json(const platform::Json& json, SnapshotTag& record);

} // namespace vondrel
