/*
 * Picks the folder that holds recordings, from the stored setting or else a place under the user's
 * documents, and tests whether a given folder can take them. Nothing is cached, so a changed
 * setting counts from the next call. Choosing and tidying work on paths alone, whereas the
 * usability check may create folders on disk.
 */
#include "VondrelCore/Settings/RecordingsFolder.h"

#include "Platform/Files/FileError.h"
#include "Platform/Files/Folders.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"

#include <QTemporaryFile>

#include <system_error>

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

std::filesystem::path tidy(const std::filesystem::path& folder)
{
    // Works on the text of the path, so the folder need not exist and symbolic links are not
    // followed. "/a/b/../c/" becomes "/a/c/", whose empty file name marks the trailing separator,
    // and then "/a/c". The root has no file name either and is kept.
    auto path = folder.lexically_normal();
    if (!path.has_filename() && path != path.root_path())
        path = path.parent_path();
    return path;
}

std::string unusableReason(const std::filesystem::path& folder)
{
    if (folder.empty() || !folder.is_absolute())
        return "not a local folder";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return error.message();
    if (!std::filesystem::is_directory(folder, error))
        return std::make_error_code(std::errc::not_a_directory).message();
    // Creating a real file also catches a read-only mount. The X's become a unique name, and the
    // probe deletes its file when it leaves scope.
    QTemporaryFile probe(QString::fromStdString((folder / ".vondrel-write-check-XXXXXX").string()));
    if (!probe.open())
        return probe.errorString().toStdString();
    return {};
}

} // namespace vondrel::RecordingsFolder
