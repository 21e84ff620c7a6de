#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

// The appearance choice; the raw value ("System", "Day", "Night") is the
// stored setting.
enum class ThemeMode {
    system,
    light,
    dark
};

namespace ThemeModes {
inline constexpr platform::RawValueTable<ThemeMode, 3> rawValues{"ThemeMode", {{
                                                                                  {ThemeMode::system, "System"},
                                                                                  {ThemeMode::light, "Day"},
                                                                                  {ThemeMode::dark, "Night"},
                                                                              }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace ThemeModes

inline std::string_view rawValue(ThemeMode mode) { return ThemeModes::rawValues.rawValue(mode); }
inline std::optional<ThemeMode> themeModeFromRawValue(std::string_view raw)
{
    return ThemeModes::rawValues.fromRawValue(raw);
}

} // namespace vondrel
