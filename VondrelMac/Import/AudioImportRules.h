#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// The rules imported audio files are brought into the library by: which files
// count as audio, what the copy is called, the entry's title and duration.

// Whether the file name's extension, in any letter case, is one of the ten
// audio extensions that drops and folder imports accept.
bool isSupportedAudioFile(const std::filesystem::path& file);

// The entry title for a source file name: the name as it is, with its
// extension dropped, underscores as spaces and spaces and tabs trimmed at
// both ends; "Imported Recording" when nothing is left.
std::string importedRecordingTitle(const std::string& fileName);

// Copies a file's bytes to a new file; throws std::filesystem::filesystem_error.
using FileCopy = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

// Copies `source` into `folder` under its own name or, when that is taken,
// "<name>-<seconds since 1970>.<extension>", then "-2", "-3"… after the
// seconds. Never overwrites. Returns the copy; throws
// std::filesystem::filesystem_error when the copy fails. The bytes go to a
// staged copy first, so a copy cut short never shows under the copy's name.
std::filesystem::path copyIntoRecordingsFolder(const std::filesystem::path& source, const std::filesystem::path& folder,
    std::chrono::system_clock::time_point now, const FileCopy& copy = {});
// The two halves of that. stageCopy copies into a hidden file of `folder`
// (which nothing lists or adopts) and leaves nothing behind when it throws;
// placeStagedCopy gives it its name by the rule above.
std::filesystem::path stageCopy(const std::filesystem::path& source, const std::filesystem::path& folder, const FileCopy& copy = {});
std::filesystem::path placeStagedCopy(const std::filesystem::path& staged, const std::filesystem::path& source,
    const std::filesystem::path& folder, std::chrono::system_clock::time_point now);
// Removes the staged copies a quit or a kill left in `folder`; only while
// no copy is under way.
void removeStagedCopies(const std::filesystem::path& folder);

// The first of `candidates` that holds exactly the bytes of `file` (same
// size, then the same contents); none when none does, or when `file` cannot
// be read. Candidates that are missing or unreadable do not match.
std::optional<size_t> sameContentsAs(const std::filesystem::path& file, const std::vector<std::filesystem::path>& candidates);

// The file's length in seconds; 0 when it cannot be read as audio.
double audioFileDuration(const std::filesystem::path& file);
// formatDuration of that length in whole seconds.
std::string audioFileDurationLabel(const std::filesystem::path& file);

// Every supported audio file in the folder and its subfolders, in natural
// order of their names (case-insensitive, digit runs by value; equal names in
// the order found). Hidden files and folders are skipped, links to folders
// are not followed and unreadable subfolders are left out. Throws
// std::filesystem::filesystem_error when the folder itself cannot be read.
std::vector<std::filesystem::path> findAudioFiles(const std::filesystem::path& folder);

} // namespace vondrel
