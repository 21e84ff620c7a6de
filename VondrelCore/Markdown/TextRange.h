#pragma once

#include <algorithm>
#include <cstdint>

namespace vondrel {

// A place in a text as (location, length), counted in UTF-16 code units so it
// can be applied to a QString or a text document directly.
struct TextRange {
    int64_t location = 0;
    int64_t length = 0;

    int64_t end() const { return location + length; }

    // Length of the overlap with `other`; 0 when they only touch or are apart.
    int64_t intersectionLength(const TextRange& other) const
    {
        return std::max<int64_t>(0, std::min(end(), other.end()) - std::max(location, other.location));
    }

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

} // namespace vondrel
