#pragma once

#include <filesystem>
#include <string_view>

namespace vondrel {

// Where a meeting's audio goes in `folder`: the meeting's title made safe
// for a file name ("Recording" when nothing is left), with the audio file's
// own extension; a name already taken gets " 2", " 3"... before the
// extension, so an export never replaces a file.
std::filesystem::path audioExportDestination(
    const std::filesystem::path& folder, std::string_view title, const std::filesystem::path& audioFile);

// Copies `audioFile` to `destination` whole or not at all: the copy is
// written beside it and put in place once complete. Throws FileError with
// the system's reason.
void copyAudioFile(const std::filesystem::path& audioFile, const std::filesystem::path& destination);

} // namespace vondrel
