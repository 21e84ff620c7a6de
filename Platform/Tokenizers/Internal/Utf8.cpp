#include "Platform/Tokenizers/Internal/Utf8.h"

#include "Platform/Values/Utf8.h"

#include <array>
#include <unordered_map>

namespace platform::tokenizers {
namespace {

struct ByteAlphabet {
    std::array<std::string, 256> characters;
    std::unordered_map<std::string, uint8_t> bytes;

    ByteAlphabet()
    {
        // Printable bytes stand for themselves; the others are shifted past 255.
        char32_t next = 256;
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

std::vector<std::string> splitCharacters(std::string_view text)
{
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        const int length = utf8SequenceAt(text, i);
        const std::size_t step = length > 0 ? std::size_t(length) : std::size_t(-length);
        characters.emplace_back(text.substr(i, step));
        i += step;
    }
    return characters;
}

std::string encodeCodePoint(char32_t c)
{
    std::string out;
    appendUtf8(out, c);
    return out;
}

const std::string& byteToCharacter(uint8_t byte) { return alphabet().characters[byte]; }

bool charactersToBytes(std::string_view characters, std::string& bytes)
{
    std::string decoded;
    for (const auto& character : splitCharacters(characters)) {
        const auto found = alphabet().bytes.find(character);
        if (found == alphabet().bytes.end())
            return false;
        decoded += char(found->second);
    }
    bytes += decoded;
    return true;
}

} // namespace platform::tokenizers
