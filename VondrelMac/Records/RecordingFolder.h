#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <string>

namespace vondrel {

// A folder of the user's into which recordings are sorted.
struct RecordingFolder {
    platform::Uuid id;
    std::string name;
    // A symbol name.
    std::string icon;
    // A colour name from the accent colour's set ("coral", "violet", "mustard", "mint").
    std::string color;
    platform::Date createdAt;

    // Every field, text by canonical equivalence: hence not defaulted.
    bool operator==(const RecordingFolder& other) const;
};

void to_json(platform::Json& json, const RecordingFolder& folder);
// Every key is required; throws platform::JsonError.
void from_json(const platform::Json& json, RecordingFolder& folder);

} // namespace vondrel
