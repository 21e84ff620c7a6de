#pragma once

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

// A file operation that failed, with the path and the system's reason.
class FileError : public std::runtime_error {
public:
    FileError(const std::filesystem::path& path, const std::string& message)
        : std::runtime_error(message + ": " + path.string())
        , path_(path)
    {
    }
    const std::filesystem::path& path() const { return path_; }

    // The system's words for an errno value, for the message.
    static std::string systemReason(int error) { return std::strerror(error); }

private:
    std::filesystem::path path_;
};

} // namespace platform
