/*
 * Maps a whole regular file read-only and unmaps it when the last shared owner goes. open reports
 * failure through a null result and its string, and releasePages drops pages from memory while the
 * mapping itself stays in place.
 */
#include "Platform/ML/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

std::shared_ptr<const MappedFile> MappedFile::open(const std::filesystem::path& file, std::string& failure)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        failure = std::string("cannot be opened: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        failure = "is not a readable file";
        return nullptr;
    }
    std::shared_ptr<MappedFile> mapped(new MappedFile);
    mapped->size_ = static_cast<size_t>(status.st_size);
    // mmap refuses a length of zero, so an empty file succeeds with null bytes and size 0.
    if (mapped->size_ > 0) {
        void* address = ::mmap(nullptr, mapped->size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (address == MAP_FAILED) {
            // Saved first, because close may overwrite errno.
            const int cause = errno;
            ::close(descriptor);
            mapped->size_ = 0;
            failure = std::string("cannot be mapped: ") + std::strerror(cause);
            return nullptr;
        }
        mapped->bytes_ = static_cast<const unsigned char*>(address);
    }
    ::close(descriptor);
    return mapped;
}

MappedFile::~MappedFile()
{
    if (bytes_ && size_)
        ::munmap(const_cast<unsigned char*>(bytes_), size_);
}

void MappedFile::releasePages(size_t offset, size_t count) const
{
    if (!bytes_ || offset >= size_)
        return;
    // Clamping by subtraction keeps a huge count from overflowing offset + count.
    count = std::min(count, size_ - offset);
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(bytes_ + offset);
    // The start rounds up and the end down, so a page shared with bytes outside the range stays.
    // With 4096-byte pages, offset 100 and count 9000 release only bytes 4096 to 8191.
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = (begin + count) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

} // namespace platform
