#pragma once

#include "Platform/Values/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// What the local model manager keeps across launches, in
// "local-models-state.json" in the application support folder: the models
// on disk and the active one.
struct SavedModelState {
    std::vector<std::string> downloadedIDs;
    std::optional<std::string> activeID;

    bool operator==(const SavedModelState&) const = default;

    static std::filesystem::path fileURL();
    // Nothing when the file is missing or does not decode ("downloadedIDs"
    // is required, "activeID" optional, other keys are ignored).
    static std::optional<SavedModelState> read();
    // Replaces the file atomically; throws FileError.
    void write() const;

    platform::Json toJson() const;
    // Throws JsonError.
    static SavedModelState fromJson(const platform::Json& json);
};

} // namespace vondrel
