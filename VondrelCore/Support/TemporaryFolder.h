#pragma once

#include <filesystem>
#include <string>

namespace vondrel {

// A uniquely named folder under the system's temporary folder: `prefix`
// followed by a new UUID. It is removed with everything in it when the
// object goes, whatever happened meanwhile; a failure to remove is ignored.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix, bool create = true);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace vondrel
