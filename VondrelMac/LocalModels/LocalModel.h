#pragma once

#include <cstdint>
#include <string>

namespace vondrel {

// A catalogue entry of the local model manager, as far as the application
// state reads it.
struct LocalModel {
    std::string id;
    std::string name;
    // Context length in tokens.
    int64_t contextWindow = 0;
    bool isCloudModel = false;

    bool operator==(const LocalModel&) const = default;
};

// The catalogue identifier of the cloud entry, which selects the Anthropic API.
inline constexpr const char* kCloudModelID = "claude-sonnet";

} // namespace vondrel
