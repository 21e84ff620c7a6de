#include "VondrelCore/Settings/RecordingsFolder.h"

#include "Platform/Files/FileError.h"
#include "Platform/Files/Folders.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"

namespace vondrel::RecordingsFolder {

std::filesystem::path resolve(const SettingsStore& settings)
{
    if (auto stored = configured(settings))
        return *stored;
    return defaultLocation();
}

std::optional<std::filesystem::path> configured(const SettingsStore& settings)
{
    auto stored = settings.string(SettingsKeys::recordingsStoragePath);
    if (!stored || stored->empty())
        return std::nullopt;
    return std::filesystem::path(*stored);
}

std::filesystem::path defaultLocation()
{
    std::filesystem::path documents;
    try {
        documents = platform::documentsDirectory();
    } catch (const platform::FileError&) {
        documents = platform::homeDirectory() / "Documents";
    }
    return documents / "Vondrel" / "Recordings";
}

} // namespace vondrel::RecordingsFolder
