#pragma once

#include "Platform/Values/Date.h"

#include <filesystem>
#include <string_view>

namespace vondrel {

// A new recording's audio file in the recordings folder:
// "<UTC start>-<slug>.wav", or "<UTC start>.wav" for a title without letters
// or digits. The capture source that creates it takes the first free of
// "-2", "-3", … when that name is taken.
std::filesystem::path recordingFileURL(
    const std::filesystem::path& recordingsFolder, std::string_view title, platform::Date startedAt);

} // namespace vondrel
