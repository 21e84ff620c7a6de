#pragma once

#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <string>

namespace vondrel {

// The speaker whose label is being renamed; present while the rename sheet is open.
struct SpeakerRenameTarget {
    platform::Uuid recordingID;
    int64_t speakerLocalID;
    std::string currentLabel;

    // "<recording UUID>-<speaker>": the same for two targets of one speaker
    // whatever their labels.
    std::string id() const;

    // Every field, text by canonical equivalence: hence not defaulted.
    bool operator==(const SpeakerRenameTarget& other) const;
};

} // namespace vondrel
