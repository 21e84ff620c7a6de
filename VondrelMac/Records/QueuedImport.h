#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <filesystem>
#include <optional>

namespace vondrel {

// A file of a folder import that has not finished yet, kept in the library
// file so that a quit or a kill leaves the rest of the batch to the next
// start.
struct QueuedImport {
    // The file in the chosen folder.
    std::filesystem::path sourceURL;
    // Its library entry, once listed.
    std::optional<platform::Uuid> recordingID;

    bool operator==(const QueuedImport&) const = default;
};

void to_json(platform::Json& json, const QueuedImport& queued);
// "sourceURL" is required; throws platform::JsonError.
void from_json(const platform::Json& json, QueuedImport& queued);

} // namespace vondrel
