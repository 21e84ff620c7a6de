#pragma once

#include "VondrelCore/Markdown/TextRange.h"

#include <string>

namespace vondrel {

// One inline link "[text](url)"; `text` and `url` are UTF-8 copies of what is
// written between the brackets and the parentheses.
struct LinkRange {
    std::string text;
    std::string url;
    TextRange fullRange;
    TextRange textRange;
    TextRange urlRange;

    friend bool operator==(const LinkRange&, const LinkRange&) = default;
};

} // namespace vondrel
