#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::tokenizers {

// The UTF-8 characters (code points) of valid text, one string each.
std::vector<std::string> splitCharacters(std::string_view text);
// One code point as UTF-8.
std::string encodeCodePoint(char32_t codePoint);

// The byte-level alphabet: every byte as a printable character.
const std::string& byteToCharacter(uint8_t byte);
// Appends the bytes behind byte-level characters; false, appending nothing,
// when a character is not one of them.
bool charactersToBytes(std::string_view characters, std::string& bytes);

} // namespace platform::tokenizers
