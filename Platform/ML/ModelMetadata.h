#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

// What a model says about itself; creator-defined entries are free string
// pairs (some models keep a JSON "config" there).
struct ModelMetadata {
    std::optional<std::string> author;
    std::optional<std::string> version;
    std::optional<std::string> shortDescription;
    std::optional<std::string> license;
    std::map<std::string, std::string> creatorDefined;

    friend bool operator==(const ModelMetadata&, const ModelMetadata&) = default;
};

} // namespace platform
