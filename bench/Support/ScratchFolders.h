#pragma once

// Points the program's folders into a benchmark's scratch folder, before the
// Qt application is made.

#include <cstdlib>
#include <filesystem>

namespace vondrel::bench {

// Data, cache and configuration under `scratch`, and no display needed.
inline void useScratchFolders(const std::filesystem::path& scratch)
{
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

} // namespace vondrel::bench
