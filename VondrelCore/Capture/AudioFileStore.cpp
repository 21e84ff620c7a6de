#include "VondrelCore/Capture/AudioFileStore.h"

#include "Platform/Files/FileError.h"
#include "VondrelCore/Capture/AudioCaptureError.h"
#include "VondrelCore/Capture/RecordingFileName.h"
#include "VondrelCore/Cloud/CloudFolder.h"

namespace vondrel {

AudioFileStore AudioFileStore::iCloudDriveDefault(const std::optional<std::filesystem::path>& cloudContainer)
{
    if (!cloudContainer)
        throw AudioCaptureError::configurationFailed("iCloud container not available");
    auto folder = *cloudContainer / "Documents" / "Vondrel" / "Recordings";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw platform::FileError(folder, "Cannot create the recordings folder (" + error.message() + ")");
    return AudioFileStore{folder};
}

AudioFileStore AudioFileStore::iCloudDriveDefault()
{
    return iCloudDriveDefault(CloudFolder::configured());
}

std::filesystem::path AudioFileStore::newRecordingURL(std::string_view title, platform::Date at) const
{
    return baseURL / RecordingFileName::fileName(title, at, RecordingFileName::Separator::always);
}

} // namespace vondrel
