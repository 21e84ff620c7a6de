#pragma once

#include "VondrelCore/Support/RawValues.h"

namespace vondrel {

// The appearance choice; the raw value ("System", "Day", "Night") is the
// stored setting.
enum class ThemeMode {
    system,
    light,
    dark
};

constexpr platform::RawValueTable<ThemeMode, 3> rawValueTable(ThemeMode)
{
    return {"ThemeMode", {{
        {ThemeMode::system, "System"},
        {ThemeMode::light, "Day"},
        {ThemeMode::dark, "Night"},
    }}};
}

} // namespace vondrel
