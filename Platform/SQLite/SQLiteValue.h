#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// One SQL value, as SQLite stores it: NULL, integer, real, text or blob.
using SQLiteValue = std::variant<std::nullptr_t, int64_t, double, std::string, std::vector<uint8_t>>;

} // namespace platform
