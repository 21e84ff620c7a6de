#pragma once

#include "Platform/Archive/ZipEntry.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct zip zip_t;

namespace platform {

// A zip archive open for reading. It lists its entries and reads the ones a
// caller asks for; it never unpacks on its own, so the caller alone decides
// where each byte goes. Not for use by several threads at once.
class ZipArchive {
public:
    // Throws ArchiveError when the file is missing or not a sound archive.
    explicit ZipArchive(const std::filesystem::path& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // In archive order.
    const std::vector<ZipEntry>& entries() const { return entries_; }

    // Streams an entry's content to `sink` in pieces; the checksum is
    // verified at the end. Throws ArchiveError for damaged data, and passes
    // on what `sink` throws.
    void read(const ZipEntry& entry, const std::function<void(std::string_view)>& sink) const;
    std::string contents(const ZipEntry& entry) const;

private:
    std::filesystem::path path_;
    zip_t* archive_ = nullptr;
    std::vector<ZipEntry> entries_;
};

} // namespace platform
