#pragma once

#include "Platform/Values/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One entry of a folder's tree listing on the Hub.
struct HubTreeEntry {
    enum class Type {
        file,
        directory
    };

    std::string path; // from the repository's root, "/" separators
    Type type = Type::file;
    std::optional<int64_t> size; // files only, when listed

    bool operator==(const HubTreeEntry&) const = default;

    // Reads the Hub's answer, an array of objects; entries without a textual
    // "path" and a "type" of "file" or "directory" are passed over. Throws
    // JsonError for anything else.
    static std::vector<HubTreeEntry> listFromJson(const Json& json);
};

} // namespace platform
