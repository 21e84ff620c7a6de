/*
 * Reads and writes the cloud folder setting, treating an unusable value the same as a missing one.
 */
#include "VondrelCore/Cloud/CloudFolder.h"

#include "VondrelCore/Settings/SettingsStore.h"

namespace vondrel::CloudFolder {

std::optional<std::filesystem::path> configured(const SettingsStore& settings)
{
    const auto value = settings.string(settingsKey);
    if (!value || value->empty())
        return std::nullopt;
    std::filesystem::path folder(*value);
    // A relative path would depend on the process's working directory. The setter does not check
    // for this, so a relative folder it stores reads back as none.
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> configured()
{
    return configured(SettingsStore());
}

void setConfigured(const std::optional<std::filesystem::path>& folder)
{
    SettingsStore settings;
    if (folder)
        settings.setString(settingsKey, folder->string());
    else
        settings.remove(settingsKey);
}

} // namespace vondrel::CloudFolder
