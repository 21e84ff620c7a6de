/*
 * Picks a free path for an exported recording, then copies the audio there through a replacement
 * file. The copy goes in pieces of 1 MiB, so the recording's length does not set the memory used.
 */
#include "VondrelMac/Knowledge/AudioExport.h"

#include "Platform/Files/FileError.h"
#include "Platform/Files/ReplacementFile.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace vondrel {

namespace fs = std::filesystem;

fs::path audioExportDestination(const fs::path& folder, std::string_view title, const fs::path& audioFile)
{
    std::string stem = sanitizedFileName(title);
    if (stem.empty())
        stem = "Recording";
    const std::string extension = audioFile.extension().string();
    fs::path destination = folder / (stem + extension);
    // Each try starts from the bare stem: with "Standup.m4a" and "Standup 2.m4a" taken, the result
    // is "Standup 3.m4a". symlink_status looks at a link itself, so a dangling link counts as
    // taken too.
    for (int number = 2; fs::exists(fs::symlink_status(destination)); ++number)
        destination = folder / (stem + " " + std::to_string(number) + extension);
    return destination;
}

void copyAudioFile(const fs::path& audioFile, const fs::path& destination)
{
    std::ifstream source(audioFile, std::ios::binary);
    if (!source)
        throw platform::FileError(audioFile, "Cannot read the audio file (" + platform::FileError::systemReason(errno) + ")");
    platform::ReplacementFile copy(destination);
    std::vector<char> buffer(1 << 20);
    while (source) {
        source.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the fail bit, yet its bytes still belong
        // in the copy: 2.5 MiB arrive as 1, 1 and 0.5.
        if (source.gcount() > 0)
            copy.write(std::string_view(buffer.data(), static_cast<size_t>(source.gcount())));
    }
    // The loop ends alike at the end of the file and on an error; only bad() tells them apart, and
    // throwing here skips the commit.
    if (source.bad())
        throw platform::FileError(audioFile, "Cannot read the audio file");
    copy.commit();
}

} // namespace vondrel
