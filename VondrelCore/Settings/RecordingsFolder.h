#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vondrel {

class SettingsStore;

// The recordings folder, resolved afresh on every use: the path stored under
// "vondrel.recordingsStoragePath" exactly as stored, else
// Documents/Vondrel/Recordings. An empty stored path counts as none.
// Resolving creates nothing in that folder.
namespace RecordingsFolder {

std::filesystem::path resolve(const SettingsStore& settings);
// The stored path; none when the setting is absent or empty.
std::optional<std::filesystem::path> configured(const SettingsStore& settings);
std::filesystem::path defaultLocation();
// A chosen folder without "." or ".." parts or a trailing separator, so
// that the same folder always reads the same.
std::filesystem::path tidy(const std::filesystem::path& folder);
// Creates `folder` when missing and writes a probe file there: why
// recordings cannot be kept in it, or empty when they can.
std::string unusableReason(const std::filesystem::path& folder);

} // namespace RecordingsFolder

} // namespace vondrel
