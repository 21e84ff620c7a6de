#include "VondrelCore/Design/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vondrel::NumberText {

std::string fixedDecimalText(double value, int decimals)
{
    // Room for the largest double written in full plus the places.
    std::array<char, 400> buffer{};
    const int places = std::clamp(decimals, 0, 60);
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, places);
    return std::string(buffer.data(), result.ptr);
}

} // namespace vondrel::NumberText
