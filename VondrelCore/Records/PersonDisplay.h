#pragma once

#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondrel {

// One row of the people list.
struct PersonDisplay {
    platform::Uuid id;
    std::string name;
    // The letter drawn in the avatar.
    std::string initial;
    std::optional<std::string> companyName;
    int64_t recordingCount;
    // When the user last met the person, as display text.
    std::optional<std::string> lastInteraction;

    bool operator==(const PersonDisplay&) const = default;
};

} // namespace vondrel
