#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class MappedFile;

// The central directory of a zip file in memory, checked against the file:
// every entry's local header and data lie inside it, no two entries share
// bytes, names are unique and of bounded length, ZIP64 sizes and offsets
// are followed. Faults throw ModelError(invalidModule) naming the file.
struct ZipDirectory {
    struct Entry {
        std::string name;
        uint16_t method = 0; // 0 stored, 8 deflated
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t dataOffset = 0; // from the start of the file
        uint32_t crc = 0;
    };

    std::vector<Entry> entries; // in directory order

    static ZipDirectory read(const MappedFile& file, const std::filesystem::path& path);

    // The entry of that name, or null.
    const Entry* find(const std::string& name) const;
};

} // namespace platform
