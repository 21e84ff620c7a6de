/*
 * Declares a plain speaker record, its member-wise equality, and the JSON functions, which sit in
 * the record's own namespace so argument-dependent lookup can find them.
 */
#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <string>

namespace vondrel {

// One speaker.
struct SnapshotSpeaker {
    platform::Uuid id;
    std::string label;
    std::string color;
    bool isMe;

    bool operator==(const SnapshotSpeaker&) const = default;
};

void to_json(platform::Json& json, const SnapshotSpeaker& record);
// Throws platform::JsonError.
void from_json(const platform::Json& json, SnapshotSpeaker& record);

} // namespace vondrel
