#include "ZerrantAudio/Text/DecimalInteger.h"

#include <charconv>

namespace zerrant {

std::optional<int64_t> decimalInteger(std::string_view text)
{
    // from_chars takes a "-" but refuses a "+", and a sign it takes must be
    // followed by a digit, which the check below makes sure of for both.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    const size_t digitsFrom = !plus && !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() == digitsFrom || text[digitsFrom] < '0' || text[digitsFrom] > '9')
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace zerrant
