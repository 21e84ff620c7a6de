#pragma once

#include <stdexcept>
#include <string>

namespace vondrel {

// Failures of the local inference server; what() is the text shown to the user.
class ServerError : public std::runtime_error {
public:
    enum class Kind { inferenceError, noBinary, binaryNotFound, checksumMismatch, startupTimeout, notRunning };

    explicit ServerError(Kind kind, const std::string& detail = {});

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace vondrel
