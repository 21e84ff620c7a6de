#pragma once

#include <stdexcept>

namespace platform {

// Thrown by cancellation checks once the current task has been cancelled.
class CancellationError : public std::runtime_error {
public:
    CancellationError()
        : std::runtime_error("The operation was cancelled.")
    {
    }
};

} // namespace platform
