#pragma once

#include "VondrelCore/Markdown/TextRange.h"

namespace vondrel {

// One heading line of one to three "#".
struct HeaderRange {
    int level = 0;
    TextRange fullRange;    // the line without its line break
    TextRange contentRange; // the text after the marks and the blanks that follow them

    friend bool operator==(const HeaderRange&, const HeaderRange&) = default;
};

} // namespace vondrel
