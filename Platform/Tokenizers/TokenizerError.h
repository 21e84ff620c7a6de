#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A tokenizer file that cannot be read or holds a model we do not know.
class TokenizerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
