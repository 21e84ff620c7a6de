#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace platform {

using Sha256Digest = std::array<uint8_t, 32>;

// The SHA-256 digest of `bytes`.
Sha256Digest sha256(std::string_view bytes);
// The same as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// The digest of a file's contents, read in pieces so that a file of any size
// is never held in memory. Throws FileError when it cannot be read.
Sha256Digest sha256OfFile(const std::filesystem::path& path);
std::string sha256HexOfFile(const std::filesystem::path& path);

// Bytes as lower-case hexadecimal digits, two per byte.
std::string hexDigits(std::span<const uint8_t> bytes);

} // namespace platform
