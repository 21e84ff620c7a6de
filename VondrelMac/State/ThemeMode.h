#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vondrel {

// The appearance choice; the raw value ("System", "Day", "Night") is the
// stored setting.
enum class ThemeMode { system, light, dark };

namespace ThemeModes {
inline constexpr std::array allCases = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};
}

std::string_view rawValue(ThemeMode mode);
std::optional<ThemeMode> themeModeFromRawValue(std::string_view raw);

} // namespace vondrel
