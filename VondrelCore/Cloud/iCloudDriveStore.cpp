/*
 * Maps the iCloud container onto a local folder and hands out subfolders of it, creating them on
 * demand. The factory function takes the root from the cloud folder setting, while the constructor
 * accepts a given path unchecked. The named folders all go through ensureFolder, so asking for one
 * touches the disk and can throw StoreError.
 */
#include "VondrelCore/Cloud/iCloudDriveStore.h"

#include "VondrelCore/Cloud/CloudFolder.h"

#include <algorithm>
#include <system_error>

namespace vondrel {

iCloudDriveStore::StoreError::StoreError(Kind kind, std::string description, const std::string& what)
    : std::runtime_error(what)
    , kind_(kind)
    , description_(std::move(description))
{
}

iCloudDriveStore::StoreError iCloudDriveStore::StoreError::directoryCreationFailed(const std::string& description)
{
    return StoreError(Kind::directoryCreationFailed, description, description);
}

// The description stays empty for this kind; the text is found in what() only.
iCloudDriveStore::StoreError iCloudDriveStore::StoreError::iCloudUnavailable()
{
    return StoreError(Kind::iCloudUnavailable, {}, "iCloud Drive is not available.");
}

iCloudDriveStore::iCloudDriveStore(std::filesystem::path containerURL)
    : containerURL_(std::move(containerURL))
{
}

iCloudDriveStore iCloudDriveStore::withContainerIdentifier(const std::optional<std::string>& containerIdentifier)
{
    auto folder = CloudFolder::configured();
    if (!folder)
        throw StoreError::iCloudUnavailable();
    if (!containerIdentifier)
        return iCloudDriveStore(*folder);
    const auto& identifier = *containerIdentifier;
    // The identifier has to form exactly one path component below the folder. The explicit length
    // 2 makes the NUL character part of the searched set; a plain literal would end before it.
    if (identifier.empty() || identifier == "." || identifier == ".."
        || identifier.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        throw StoreError::iCloudUnavailable();
    std::string name = identifier;
    // For example, "iCloud.com.example" becomes the folder "iCloud~com~example".
    std::replace(name.begin(), name.end(), '.', '~');
    return iCloudDriveStore(*folder / name);
}

bool iCloudDriveStore::isAvailable() const
{
    // A lookup that fails counts as not available instead of throwing.
    std::error_code ignored;
    return std::filesystem::exists(containerURL_, ignored);
}

std::filesystem::path iCloudDriveStore::ensureFolder(std::string_view relativePath) const
{
    std::filesystem::path folder = containerURL_;
    size_t start = 0;
    // Splits at slashes. For "Documents/Vondrel/Models" the pieces start at 0, 10 and 18; the last
    // one ends at the size, 24, so `start` becomes 25 and the loop stops.
    while (start <= relativePath.size()) {
        const size_t end = std::min(relativePath.find('/', start), relativePath.size());
        const auto piece = relativePath.substr(start, end - start);
        // Checked while the path is still being put together, so a refused path leaves no folders
        // behind.
        if (piece == "..")
            throw StoreError::directoryCreationFailed("The folder \"" + std::string(relativePath)
                + "\" would lie outside the iCloud container.");
        // Skipping empty pieces keeps a leading slash from replacing the container path: "/a//b"
        // becomes a/b inside the container.
        if (!piece.empty() && piece != ".")
            folder /= std::string(piece);
        start = end + 1;
    }
    std::error_code error;
    // Creates missing parents too, the container itself included. A folder that already exists is
    // not an error, so repeated calls are fine.
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error when a file is in the way at the end.
    if (!error && !std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        throw StoreError::directoryCreationFailed(error.message());
    return folder;
}

std::filesystem::path iCloudDriveStore::backupsFolder() const { return ensureFolder("Documents/Vondrel/Backups"); }

std::filesystem::path iCloudDriveStore::recordingsFolder() const
{
    return ensureFolder("Documents/Vondrel/Recordings");
}

std::filesystem::path iCloudDriveStore::modelsFolder() const { return ensureFolder("Documents/Vondrel/Models"); }

} // namespace vondrel
