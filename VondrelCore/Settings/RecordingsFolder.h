#pragma once

#include <filesystem>
#include <optional>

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

} // namespace RecordingsFolder

} // namespace vondrel
