#pragma once

#include <cstddef>
#include <string>

namespace platform {

// `byteCount` bytes from the system's cryptographic random source, as
// lower-case hexadecimal digits: a secret that others cannot guess.
std::string randomToken(size_t byteCount);

} // namespace platform
