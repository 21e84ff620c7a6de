#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

// A regular file mapped read-only into memory, for the weights readers.
// Shared: every view into the bytes holds the mapping alive. The pages a
// reader has copied can be given back (releasePages); they fault back in
// from the file when read again.
class MappedFile {
public:
    // Null with `failure` set ("cannot be opened: …", "is not a readable
    // file", "cannot be mapped: …") when the file cannot be mapped; the
    // caller names the file in its own error.
    static std::shared_ptr<const MappedFile> open(const std::filesystem::path& file, std::string& failure);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* bytes() const { return bytes_; }
    size_t size() const { return size_; }

    // Drops the whole pages inside [offset, offset + count) from memory.
    void releasePages(size_t offset, size_t count) const;

private:
    MappedFile() = default;
    const unsigned char* bytes_ = nullptr;
    size_t size_ = 0;
};

} // namespace platform
