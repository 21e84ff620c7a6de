#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The byte-level alphabet of byte-pair tokenizers: every byte as a printable
// character. Bytes 33–126, 161–172 and 174–255 stand for themselves; the 68
// others, in increasing order, are U+0100, U+0101, … (so the space is U+0120).
namespace platform::tokenizers {

const std::string& byteToCharacter(uint8_t byte);
// The byte behind one character (its UTF-8), or none for any other text.
std::optional<uint8_t> characterToByte(std::string_view character);
// Appends the bytes behind byte-level characters; false, appending nothing,
// when a character is not one of them.
bool charactersToBytes(std::string_view characters, std::string& bytes);

} // namespace platform::tokenizers
