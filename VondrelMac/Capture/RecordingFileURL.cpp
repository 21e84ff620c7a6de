/*
 * Joins the recordings folder with a name made from title and start time, without checking whether
 * it is taken.
 */
#include "VondrelMac/Capture/RecordingFileURL.h"

#include "VondrelCore/Capture/RecordingFileName.h"

namespace vondrel {

std::filesystem::path recordingFileURL(
    const std::filesystem::path& recordingsFolder, std::string_view title, platform::Date startedAt)
{
    return recordingsFolder / RecordingFileName::fileName(title, startedAt, RecordingFileName::Separator::beforeSlug);
}

} // namespace vondrel
