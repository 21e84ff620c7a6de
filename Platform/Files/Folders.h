#pragma once

#include <filesystem>

namespace platform {

// The Linux folders that stand for the desktop's standard locations. Each is
// created on first use; throws FileError when it cannot be.
//
// Application Support: $XDG_DATA_HOME, default ~/.local/share (callers append
// their own folder, so the program's data lands in ~/.local/share/Vondrel).
std::filesystem::path applicationSupportDirectory();
// The program's own folder under Application Support.
std::filesystem::path vondrelSupportDirectory();
// Caches: $XDG_CACHE_HOME, default ~/.cache.
std::filesystem::path cachesDirectory();
// Documents: $XDG_DOCUMENTS_DIR, default ~/Documents.
std::filesystem::path documentsDirectory();
// $HOME, or the password database's home folder.
std::filesystem::path homeDirectory();

} // namespace platform
