#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using Sha256Digest = std::array<uint8_t, 32>;

// The SHA-256 digest of `bytes`.
Sha256Digest sha256(std::string_view bytes);
// The same as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

} // namespace platform
