/*
 * Resolves the shared cache folders under the platform's cache directory and creates them on
 * demand.
 */
#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"

#include "Platform/Files/FileError.h"
#include "Platform/Files/Folders.h"

namespace zerrant::TtsCacheDirectory {

namespace fs = std::filesystem;

namespace {

fs::path cacheFolderOrCreated(const fs::path& folder)
{
    std::error_code ec;
    // An error while checking reads as absent, so creation is tried and reports the real failure.
    if (fs::exists(folder, ec))
        return folder;
    // Creates missing parents as well, so modelsDirectory needs no earlier call to baseDirectory.
    // A folder made meanwhile by another process is no error.
    fs::create_directories(folder, ec);
    if (ec)
        throw platform::FileError(folder, "Could not create the folder (" + ec.message() + ")");
    return folder;
}

} // namespace

fs::path baseDirectory()
{
    return cacheFolderOrCreated(platform::cachesDirectory() / "zerrantaudio");
}

fs::path modelsDirectory()
{
    return cacheFolderOrCreated(platform::cachesDirectory() / "zerrantaudio" / "Models");
}

} // namespace zerrant::TtsCacheDirectory
