/*
 * Resolves the user's standard folders from environment variables, falling back to paths under the
 * home folder, and creates each before returning it, except the home folder itself.
 */
#include "Platform/Files/Folders.h"

#include "Platform/Files/FileError.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path ensure(const fs::path& folder)
{
    // An existing folder is not an error here, so repeated calls are fine.
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw FileError(folder, "Could not create the folder (" + ec.message() + ")");
    return folder;
}

fs::path fromEnvironment(const char* name, const fs::path& fallback)
{
    const char* value = std::getenv(name);
    // XDG says relative values are invalid and must be ignored.
    if (value && *value && fs::path(value).is_absolute())
        return value;
    return fallback;
}

} // namespace

fs::path homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // Reached when HOME is unset or empty; without a usable password entry the temporary folder
    // stands in.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return fs::temp_directory_path();
}

fs::path applicationSupportDirectory()
{
    return ensure(fromEnvironment("XDG_DATA_HOME", homeDirectory() / ".local" / "share"));
}

fs::path vondrelSupportDirectory()
{
    return ensure(applicationSupportDirectory() / "Vondrel");
}

fs::path cachesDirectory()
{
    return ensure(fromEnvironment("XDG_CACHE_HOME", homeDirectory() / ".cache"));
}

fs::path documentsDirectory()
{
    return ensure(fromEnvironment("XDG_DOCUMENTS_DIR", homeDirectory() / "Documents"));
}

} // namespace platform
