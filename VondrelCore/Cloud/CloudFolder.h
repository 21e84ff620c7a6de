#pragma once

#include <filesystem>
#include <optional>

namespace vondrel {
class SettingsStore;
}

namespace vondrel::CloudFolder {

// The settings key of the folder that stands for the iCloud Drive container
// on this system: a folder a sync client keeps in step with the cloud.
inline constexpr const char* settingsKey = "vondrel.cloudFolderPath";

// The folder configured in `settings`; none when the setting is absent,
// empty or not an absolute path.
std::optional<std::filesystem::path> configured(const SettingsStore& settings);
// As above, in the user's settings file.
std::optional<std::filesystem::path> configured();
// Stores the setting in the user's settings file; none removes it.
void setConfigured(const std::optional<std::filesystem::path>& folder);

} // namespace vondrel::CloudFolder
