#pragma once

#include "Platform/Values/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One file of a repository as the Hub lists it.
struct HubSibling {
    std::string path; // repository-relative, "/" separators
    std::optional<int64_t> size;
    std::optional<std::string> blobId;    // the file's content hash, when listed
    std::optional<std::string> lfsSha256; // for large files, when listed

    bool operator==(const HubSibling&) const = default;
};

// A repository's metadata at one revision.
struct HubModelInfo {
    std::string id;
    std::optional<std::string> sha;   // the revision's commit
    std::vector<HubSibling> siblings; // in the Hub's listing order
    Json metadata;                    // the whole answer, for anything else callers need

    // Reads the Hub's answer; throws JsonError when it has no usable
    // "siblings" list.
    static HubModelInfo fromJson(const Json& json);
};

} // namespace platform
