#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Malformed JSON, a missing or mistyped key, or a value JSON cannot hold
// (a non-finite number).
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

} // namespace platform
