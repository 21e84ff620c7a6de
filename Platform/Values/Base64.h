#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Standard Base64 ("A–Z a–z 0–9 + /", "=" padding) to bytes. Characters
// outside the alphabet (line breaks, spaces) are skipped; decoding stops at
// the first "=". Nothing when the remaining characters cannot form whole
// bytes (one character left over in the last group).
std::optional<std::vector<uint8_t>> decodeBase64IgnoringUnknown(std::string_view text);

// Bytes to standard Base64 with "=" padding.
std::string encodeBase64(std::span<const uint8_t> bytes);

} // namespace platform
