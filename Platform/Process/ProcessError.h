#pragma once

#include <filesystem>
#include <stdexcept>

namespace platform {

// A child process that could not be started; what() names the executable
// and the system's reason.
class ProcessError : public std::runtime_error {
public:
    ProcessError(const std::filesystem::path& executable, int error);

    const std::filesystem::path& executable() const { return executable_; }
    // The errno value.
    int code() const { return code_; }

private:
    std::filesystem::path executable_;
    int code_;
};

} // namespace platform
