#pragma once

#include "Platform/Values/Uuid.h"

#include <string>

namespace vondrel {

// One live insight shown while recording.
struct LiveSuggestion {
    platform::Uuid id;
    std::string icon;
    // "Key Point", "Action Item" or "Question".
    std::string category;
    std::string text;
    // Local wall-clock time of creation, "HH:mm".
    std::string timestamp;

    // Every field, text by canonical equivalence: hence not defaulted.
    bool operator==(const LiveSuggestion& other) const;
};

} // namespace vondrel
