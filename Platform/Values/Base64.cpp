/*
 * Converts between bytes and Base64 text through a 24-bit group that holds three bytes or four
 * 6-bit digits, highest bits first. Both directions treat the shorter last group separately.
 */
#include "Platform/Values/Base64.h"

#include <algorithm>

namespace platform {

namespace {

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string encodeBase64(std::span<const uint8_t> bytes)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (n > 1)
            group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (n > 2)
            group |= bytes[i + 2];
        // n bytes fill n + 1 digits and the rest is padding. The single byte 0x4D gives digits 19
        // and 16, hence "TQ==".
        for (size_t k = 0; k < 4; ++k)
            text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> decodeBase64IgnoringUnknown(std::string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const int value = sextet(c);
        if (value < 0)
            continue;
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // One digit carries 6 bits, too few for a byte.
    if (count == 1)
        return std::nullopt;
    // Two digits carry 12 bits, of which the low 4 are filler: "TQ" gives 1232, and 1232 >> 4 is
    // 0x4D. Three digits carry 18 bits with 2 of filler.
    if (count == 2) {
        bytes.push_back(static_cast<uint8_t>(group >> 4));
    } else if (count == 3) {
        bytes.push_back(static_cast<uint8_t>(group >> 10));
        bytes.push_back(static_cast<uint8_t>(group >> 2));
    }
    return bytes;
}

} // namespace platform
