#pragma once

#include "VondrelCore/Markdown/TextRange.h"

namespace vondrel {

// One span enclosed in delimiters: the part of `fullRange` before
// `contentRange` is the opening delimiter, the part after it the closing one.
struct DelimitedRange {
    TextRange fullRange;
    TextRange contentRange;

    friend bool operator==(const DelimitedRange&, const DelimitedRange&) = default;
};

} // namespace vondrel
