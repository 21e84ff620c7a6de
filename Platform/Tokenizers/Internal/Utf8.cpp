#include "Platform/Tokenizers/Internal/Utf8.h"

#include <array>
#include <unordered_map>

namespace platform::tokenizers {
namespace {

int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The range the second byte of a sequence must lie in (excludes overlong
// forms and surrogates).
bool secondByteValid(unsigned char lead, unsigned char second)
{
    if (lead == 0xE0)
        return second >= 0xA0 && second <= 0xBF;
    if (lead == 0xED)
        return second >= 0x80 && second <= 0x9F;
    if (lead == 0xF0)
        return second >= 0x90 && second <= 0xBF;
    if (lead == 0xF4)
        return second >= 0x80 && second <= 0x8F;
    return second >= 0x80 && second <= 0xBF;
}

// Length of the valid sequence at `i`, or the negative count of bytes that
// form its maximal invalid subpart.
int validSequence(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = sequenceLength(lead);
    if (length == 0)
        return -1;
    for (int k = 1; k < length; ++k) {
        if (i + k >= text.size())
            return -k;
        const auto byte = static_cast<unsigned char>(text[i + k]);
        const bool ok = k == 1 ? secondByteValid(lead, byte) : (byte >= 0x80 && byte <= 0xBF);
        if (!ok)
            return -k;
    }
    return length;
}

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
        const int length = validSequence(text, i);
        const std::size_t step = length > 0 ? std::size_t(length) : std::size_t(-length);
        characters.emplace_back(text.substr(i, step));
        i += step;
    }
    return characters;
}

std::string decodeLossy(std::string_view bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const int length = validSequence(bytes, i);
        if (length > 0) {
            text.append(bytes.substr(i, std::size_t(length)));
            i += std::size_t(length);
        } else {
            text += "\xEF\xBF\xBD";
            i += std::size_t(-length);
        }
    }
    return text;
}

std::string encodeCodePoint(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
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
