#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A new, uniquely named folder under the system's temporary folder, created
// owner-only. It is removed with everything in it when the object goes
// (read-only folders inside included); a failure to remove is ignored.
// Throws FileError when the folder cannot be created.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "vondrel-");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace platform
