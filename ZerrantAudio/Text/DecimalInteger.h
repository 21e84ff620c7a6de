#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zerrant {

// The whole text as a signed 64-bit decimal: an optional "+" or "-", then
// one or more digits 0-9 and nothing else ("+5", "-3", "007"). Blanks, a lone
// sign, a decimal point and values outside the 64-bit range give nothing.
std::optional<int64_t> decimalInteger(std::string_view text);

} // namespace zerrant
