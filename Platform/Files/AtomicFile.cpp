#include "Platform/Files/AtomicFile.h"

#include "Platform/Files/FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string systemReason(int error) { return std::strerror(error); }

} // namespace

namespace detail {

void writeFileAtomically(const fs::path& path, std::string_view contents, const RenameFunction& rename)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw FileError(folder, "Could not create the folder (" + ec.message() + ")");

    std::string name = ".";
    name += path.filename().string();
    name += ".tmp-XXXXXX";
    std::string pattern = (folder / name).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw FileError(path, "Could not create a temporary file (" + systemReason(errno) + ")");
    const fs::path temporary = pattern;

    auto fail = [&](const std::string& what, int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw FileError(path, what + " (" + systemReason(error) + ")");
    };

    // Keep the permissions of the file being replaced; new files get the usual 0644.
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0)
        fail("Could not set the file's permissions", errno);

    size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Could not write the file", errno);
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0)
        fail("Could not flush the file", errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw FileError(path, "Could not close the file (" + systemReason(error) + ")");
    }
    try {
        rename(temporary, path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

} // namespace detail

void writeFileAtomically(const fs::path& path, std::string_view contents)
{
    detail::writeFileAtomically(path, contents, [](const fs::path& from, const fs::path& to) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            throw FileError(to, "Could not replace the file (" + systemReason(errno) + ")");
    });
}

void writeFileAtomically(const fs::path& path, const std::vector<uint8_t>& contents)
{
    writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError(path, "Could not open the file (" + systemReason(errno) + ")");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw FileError(path, "Could not read the file");
    return data;
}

std::vector<uint8_t> readFileBytes(const fs::path& path)
{
    const std::string data = readFile(path);
    return {data.begin(), data.end()};
}

} // namespace platform
