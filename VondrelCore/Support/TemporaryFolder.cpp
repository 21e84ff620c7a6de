/*
 * Ties a folder's lifetime to an object: the constructor fixes its name and may create it, the
 * destructor removes it.
 */
#include "VondrelCore/Support/TemporaryFolder.h"

#include "Platform/Values/Uuid.h"

namespace vondrel {

TemporaryFolder::TemporaryFolder(const std::string& prefix, bool create)
    : path_(std::filesystem::temp_directory_path() / (prefix + platform::Uuid::random().toString()))
{
    if (create)
        std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error code, file system errors do not throw out of the destructor. A folder that was
    // never created is no error.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace vondrel
