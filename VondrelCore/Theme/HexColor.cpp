/*
 * Turns hex text into opaque colours along two paths that share the digit lookup and the final
 * step, which keeps the low 24 bits of a 64-bit value. The strict path gives up on the whole
 * string at the first bad character or on overflow and falls back to 0, black. The lenient path
 * decodes to code points, trims both ends, reads digits up to the first other character and
 * saturates on overflow.
 */
#include "VondrelCore/Theme/HexColor.h"

#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace vondrel {

namespace {

std::optional<int> hexDigit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return std::nullopt;
}

QColor colorFromValue(uint64_t value)
{
    return QColor(static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
        static_cast<int>(value & 0xff));
}

std::optional<uint64_t> parseHex(std::string_view digits)
{
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // A minus sign is only harmless before zero, and zero is black anyway.
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        const std::optional<int> digit = hexDigit(static_cast<unsigned char>(c));
        if (!digit)
            return std::nullopt;
        // Above this limit one of the top four bits is set and the shift would lose it. Leading
        // zeros never reach it, so length alone is no reason to reject.
        if (value > (std::numeric_limits<uint64_t>::max() >> 4))
            return std::nullopt;
        value = (value << 4) | static_cast<uint64_t>(*digit);
    }
    return value;
}

// The leading run of hex digits after an optional 0x, as a scanner reads a
// number: a run too long for 64 bits stays at the largest value.
uint64_t scanHexPrefix(std::u32string_view text)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    uint64_t value = 0;
    for (char32_t c : text) {
        const std::optional<int> digit = hexDigit(c);
        if (!digit)
            break;
        // Once at the maximum the value stays above the limit, so further digits leave it there.
        if (value > (std::numeric_limits<uint64_t>::max() >> 4))
            value = std::numeric_limits<uint64_t>::max();
        else
            value = (value << 4) | static_cast<uint64_t>(*digit);
    }
    return value;
}

} // namespace

QColor colorFromHex(std::string_view hex)
{
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    return colorFromValue(parseHex(hex).value_or(0));
}

QColor lenientColorFromHex(std::string_view hex)
{
    const std::u32string text = platform::codePoints(hex);
    const auto isKept = [](char32_t c) { return platform::isAlphanumeric(c); };
    const auto first = std::find_if(text.begin(), text.end(), isKept);
    // base() points one past the last kept character. With nothing kept, first is end() and last
    // is begin(), which the next check catches before first is dereferenced.
    const auto last = std::find_if(text.rbegin(), text.rend(), isKept).base();
    if (first >= last)
        return colorFromValue(0);
    return colorFromValue(scanHexPrefix(std::u32string_view(&*first, static_cast<size_t>(last - first))));
}

} // namespace vondrel
