#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

// An archive that cannot be opened or read: not an archive, damaged, or an
// entry whose data does not match its checksum.
class ArchiveError : public std::runtime_error {
public:
    ArchiveError(const std::filesystem::path& archive, const std::string& message)
        : std::runtime_error(message + ": " + archive.string())
        , archive_(archive)
    {
    }
    const std::filesystem::path& archive() const { return archive_; }

private:
    std::filesystem::path archive_;
};

} // namespace platform
