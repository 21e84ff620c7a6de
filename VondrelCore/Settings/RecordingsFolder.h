#pragma once

#include <filesystem>

namespace vondrel {

class SettingsStore;

// The recordings folder, resolved afresh on every use: the path stored under
// "vondrel.recordingsStoragePath" exactly as stored, else
// Documents/Vondrel/Recordings. Resolving creates nothing in that folder.
namespace RecordingsFolder {

std::filesystem::path resolve(const SettingsStore& settings);
std::filesystem::path defaultLocation();

} // namespace RecordingsFolder

} // namespace vondrel
