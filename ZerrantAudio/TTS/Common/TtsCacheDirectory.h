#pragma once

#include <filesystem>

// The cache tree every synthesis engine shares: $XDG_CACHE_HOME/zerrantaudio
// (~/.cache/zerrantaudio by default) and its "Models" folder. Each call
// looks again and creates what is missing; throws platform::FileError when
// a folder cannot be made.
namespace zerrant::TtsCacheDirectory {

// Anything already at the path, even a plain file, is returned as it is.
std::filesystem::path baseDirectory();
std::filesystem::path modelsDirectory();

} // namespace zerrant::TtsCacheDirectory
