/*
 * Maps bytes to printable characters and back through one pair of tables, built on first use and
 * shared by later calls. The forward direction is an array lookup, the reverse a search in a map
 * keyed by each character's UTF-8, which charactersToBytes makes for one character after another.
 */
#include "Platform/Tokenizers/ByteLevelAlphabet.h"

#include "Platform/Tokenizers/Internal/Utf8.h"

#include <array>
#include <map>

namespace platform::tokenizers {
namespace {

struct ByteAlphabet {
    std::array<std::string, 256> characters;
    std::map<std::string, uint8_t, std::less<>> bytes;

    ByteAlphabet()
    {
        // Printable bytes stand for themselves; the others are shifted past 255.
        char32_t next = 256;
        // Ascending order fixes the numbering: byte 0 gets U+0100, byte 32 gets U+0120 and byte
        // 127, the next unprintable one, gets U+0121.
        for (int byte = 0; byte < 256; ++byte) {
            const bool printable = (byte >= 0x21 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xAC) || byte >= 0xAE;
            characters[byte] = encodeCodePoint(printable ? char32_t(byte) : next++);
            bytes.emplace(characters[byte], uint8_t(byte));
        }
    }
};

const ByteAlphabet& alphabet()
{
    static const ByteAlphabet instance;
    return instance;
}

} // namespace

const std::string& byteToCharacter(uint8_t byte) { return alphabet().characters[byte]; }

std::optional<uint8_t> characterToByte(std::string_view character)
{
    const auto found = alphabet().bytes.find(character);
    if (found == alphabet().bytes.end())
        return std::nullopt;
    return found->second;
}

bool charactersToBytes(std::string_view characters, std::string& bytes)
{
    // Decoding goes to a local string first, so that a failure midway leaves the caller's bytes as
    // they were.
    std::string decoded;
    for (const auto& character : splitCharacters(characters)) {
        const auto byte = characterToByte(character);
        if (!byte)
            return false;
        decoded += char(*byte);
    }
    bytes += decoded;
    return true;
}

} // namespace platform::tokenizers
