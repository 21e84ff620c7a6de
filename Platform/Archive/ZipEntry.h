#pragma once

#include <cstdint>
#include <string>

namespace platform {

// One entry of a zip archive, as its central directory lists it.
struct ZipEntry {
    enum class Kind {
        file,
        directory,
        symbolicLink,
        other
    };

    uint64_t index = 0;
    // The stored name, folders separated by "/".
    std::string name;
    Kind kind = Kind::file;
    // Uncompressed size in bytes.
    uint64_t size = 0;

    // A relative name with no "." or ".." part and no empty part: one that
    // stays inside whatever folder it would be unpacked to.
    bool hasSafeName() const;
    // The part before the last "/" ("" at the top level).
    std::string folder() const;
    // The part after the last "/".
    std::string fileName() const;

    bool operator==(const ZipEntry&) const = default;
};

} // namespace platform
