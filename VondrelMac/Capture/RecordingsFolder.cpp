/*
 * Decides where recordings are kept and what a new one is called.
 */
#include "VondrelMac/Capture/RecordingsFolder.h"

#include "Platform/Files/Folders.h"
#include "VondrelCore/Capture/RecordingFileName.h"

#include <exception>

namespace vondrel {

std::filesystem::path recordingsDirectory(const std::optional<std::string>& storedPath)
{
    // A stored path is returned untouched: nothing is appended and a relative one stays relative.
    if (storedPath && !storedPath->empty())
        return *storedPath;
    std::filesystem::path documents;
    try {
        documents = platform::documentsDirectory();
    } catch (const std::exception&) {
        // A folder that cannot be made shows up when the recording is written.
        documents = platform::homeDirectory() / "Documents";
    }
    return documents / "Vondrel" / "Recordings";
}

std::filesystem::path recordingFileURL(
    const std::filesystem::path& folder, std::string_view title, platform::Date startedAt)
{
    // The folder is joined first, because whether a name is taken depends on where the file will
    // lie.
    return RecordingFileName::firstFree(
        folder / RecordingFileName::fileName(title, startedAt, RecordingFileName::Separator::beforeSlug));
}

} // namespace vondrel
