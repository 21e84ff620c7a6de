/*
 * Joins path and errno text into one message, and keeps both values for callers that need them.
 */
#include "Platform/Process/ProcessError.h"

#include <cstring>
#include <string>

namespace platform {

ProcessError::ProcessError(const std::filesystem::path& executable, int error)
    : std::runtime_error("Could not start " + executable.string() + " (" + std::strerror(error) + ")")
    , executable_(executable)
    , code_(error)
{
}

} // namespace platform
