#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A text-embedding model folder that cannot be loaded (a missing, damaged or
// unsupported file), or a text it cannot encode. what() names the cause.
class EmbeddingModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
