#include "VondrelCore/Theme/HexColor.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace vondrel {

namespace {

std::optional<uint64_t> parseHex(std::string_view digits)
{
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // A minus sign is only harmless before zero, and zero is black anyway.
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        if (value > (std::numeric_limits<uint64_t>::max() >> 4))
            return std::nullopt;
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return value;
}

} // namespace

QColor colorFromHex(std::string_view hex)
{
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    const uint64_t value = parseHex(hex).value_or(0);
    return QColor(static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
        static_cast<int>(value & 0xff));
}

} // namespace vondrel
