#pragma once

#include "Platform/Values/Date.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

// The recordings folder: a stored path ("vondrel.recordingsStoragePath")
// exactly as stored, else Documents/Vondrel/Recordings. Nothing is created.
// An empty stored path counts as none.
std::filesystem::path recordingsDirectory(const std::optional<std::string>& storedPath);

// A new recording's audio file in `folder`: "<UTC start>-<slug>.wav", the
// first of "-2", "-3", … when that name is taken.
std::filesystem::path recordingFileURL(
    const std::filesystem::path& folder, std::string_view title, platform::Date startedAt);

} // namespace vondrel
