#pragma once

#include "VondrelCore/Support/RawValues.h"

namespace vondrel {

// How the meeting chat sits beside the meeting page: below it, in a column
// to its right while expanded, or over it while expanded. Listed in the
// layout switcher's order.
enum class ChatMode {
    bottom,
    sidebar,
    full
};

constexpr platform::RawValueTable<ChatMode, 3> rawValueTable(ChatMode)
{
    return {"ChatMode", {{
        {ChatMode::bottom, "bottom"},
        {ChatMode::sidebar, "sidebar"},
        {ChatMode::full, "full"},
    }}};
}

} // namespace vondrel
