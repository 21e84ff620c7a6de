#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vondrel {

// A count beside its noun, as every screen and message writes one: the
// singular for exactly one ("1 speaker"), the plural for every other count
// ("0 speakers", "2 speakers").
std::string countText(int64_t count, std::string_view singular, std::string_view plural);

} // namespace vondrel
