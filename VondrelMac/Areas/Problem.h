#pragma once

#include "Platform/Values/Uuid.h"

#include <optional>
#include <string>

namespace vondrel {

// Something that went wrong, in the two forms the window may tell it. Only
// a single action the user just asked for, and is waiting on, is answered
// in an alert; anything else (work nobody asked for right now, one of many
// files, what a start does by itself) goes to the window's quiet notice,
// one line for each cause, and to the meeting's own page.
struct Problem {
    // The user asked for this one action right now and waits for it.
    bool awaited = false;
    // The alert's words.
    std::string alert;
    // The notice: `line` says the cause, told once for every meeting it
    // stops; `fix` names where it is mended ("modelHub", "settings",
    // "apiKey" or "").
    std::string cause;
    std::string line;
    std::string fix;
    // The meeting it befell, counted on the cause's line.
    std::optional<platform::Uuid> meeting;
};

} // namespace vondrel
