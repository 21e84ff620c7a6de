#pragma once

#include "Platform/Values/Date.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace vondrel {

// Names recording files in one folder.
struct AudioFileStore {
    std::filesystem::path baseURL;

    // A store over "Documents/Vondrel/Recordings" of the cloud drive
    // container, created when missing. No container:
    // AudioCaptureError::configurationFailed("iCloud container not available");
    // a folder that cannot be created: platform::FileError.
    static AudioFileStore iCloudDriveDefault(const std::optional<std::filesystem::path>& cloudContainer);
    // The same over the configured cloud folder (CloudFolder).
    static AudioFileStore iCloudDriveDefault();

    // "<time>-<slug>.wav" in the folder ("…Z-.wav" for an empty slug),
    // taken or not: the writer that creates the file takes the first free
    // of "-2", "-3", … on a clash (WavFileWriter::Creation::uniqueName).
    std::filesystem::path newRecordingURL(std::string_view title, platform::Date at) const;

    friend bool operator==(const AudioFileStore&, const AudioFileStore&) = default;
};

} // namespace vondrel
