#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A token matched as a whole in the text before the model sees it; special
// ones (control tokens) can be left out when decoding.
struct AddedToken {
    int64_t id = 0;
    std::string content;
    bool special = false;

    bool operator==(const AddedToken&) const = default;
};

} // namespace platform
