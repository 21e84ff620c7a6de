#include "VondrelCore/Cloud/CloudFolder.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace vondrel::CloudFolder {

namespace {

// The program's settings file, as QSettings() names it once the
// application's organisation and name are set.
std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Vondrel", "Vondrel");
}

} // namespace

std::optional<std::filesystem::path> configured()
{
    const auto value = openSettings()->value(settingsKey).toString();
    if (value.isEmpty())
        return std::nullopt;
    std::filesystem::path folder(value.toStdString());
    if (!folder.is_absolute())
        return std::nullopt;
    return folder;
}

void setConfigured(const std::optional<std::filesystem::path>& folder)
{
    auto settings = openSettings();
    if (folder)
        settings->setValue(settingsKey, QString::fromStdString(folder->string()));
    else
        settings->remove(settingsKey);
}

} // namespace vondrel::CloudFolder
