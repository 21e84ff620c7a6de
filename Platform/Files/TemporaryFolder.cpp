/*
 * Creates a folder on construction and clears it away on destruction.
 */
#include "Platform/Files/TemporaryFolder.h"

#include "Platform/Files/FileError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen letters over the X's in place, so the pattern must be a writable
    // string and afterwards holds the real path.
    if (!::mkdtemp(pattern.data()))
        throw FileError(pattern, std::string("Could not create a temporary folder (") + std::strerror(errno) + ")");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // A folder made read-only inside would stop remove_all.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->is_directory(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    // The walk above visits only what is inside, so the top folder is handled separately.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

} // namespace platform
