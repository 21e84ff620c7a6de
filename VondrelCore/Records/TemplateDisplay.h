#pragma once

#include "Platform/Values/Uuid.h"

#include <string>

namespace vondrel {

// One row of a note-template list.
struct TemplateDisplay {
    platform::Uuid id;
    std::string name;
    std::string summary;
    // True for a template the user made.
    bool isCustom;

    bool operator==(const TemplateDisplay&) const = default;
};

} // namespace vondrel
