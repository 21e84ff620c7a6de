#include "Platform/Files/ReplacementFile.h"

#include "Platform/Files/FileError.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view temporaryPrefix = ".vondrel-tmp-";
constexpr size_t suffixLength = 6;
// A writer refreshes its file's time as it writes; one untouched this long
// and unlocked was left by a writer that died.
constexpr time_t abandonedAfterSeconds = 10 * 60;

// How much written data starts its way to the disk at once.
constexpr uint64_t writebackChunk = uint64_t(8) << 20;

bool isSuffixLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// `prefix` and six letters or digits, as mkstemp names files.
bool isTemporaryName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + suffixLength || !name.starts_with(prefix))
        return false;
    for (char c : name.substr(prefix.size()))
        if (!isSuffixLetter(c))
            return false;
    return true;
}

std::string randomSuffix()
{
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string suffix(suffixLength, ' ');
    for (char& c : suffix)
        c = letters[generator() % letters.size()];
    return suffix;
}

// A regular file of ours that no writer holds and nobody has written for a
// while goes; anything else stays.
void removeIfAbandoned(const fs::path& file)
{
    struct stat named { };
    if (::lstat(file.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()
        || named.st_mtime > ::time(nullptr) - abandonedAfterSeconds)
        return;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened { };
    if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(file.c_str());
    ::close(fd);
}

void removeAbandonedTemporaries(const fs::path& folder, const std::string& destinationName)
{
    const std::string earlierPrefix = "." + destinationName + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        if (isTemporaryName(name, temporaryPrefix) || isTemporaryName(name, earlierPrefix))
            removeIfAbandoned(entry->path());
    }
}

// Linking an unnamed file goes through its /proc entry.
bool unnamedFilesCanBeLinked()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

} // namespace

ReplacementFile::ReplacementFile(fs::path destination, Temporary temporary)
    : destination_(std::move(destination))
    , folder_(destination_.has_parent_path() ? destination_.parent_path() : fs::path("."))
{
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec)
        throw FileError(folder_, "Could not create the folder (" + ec.message() + ")");
    removeAbandonedTemporaries(folder_, destination_.filename().string());

    if (temporary == Temporary::unnamed && unnamedFilesCanBeLinked()) {
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            unnamed_ = true;
            path_ = "/proc/self/fd/" + std::to_string(fd_);
        }
    }
    if (fd_ < 0) {
        std::string pattern = (folder_ / (std::string(temporaryPrefix) + "XXXXXX")).string();
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0)
            throw FileError(destination_, "Could not create a temporary file (" + FileError::systemReason(errno) + ")");
        path_ = pattern;
    }
    // Held until the file is gone or in place: others leave a locked file alone.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::write(std::string_view bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(destination_, "Could not write the file (" + FileError::systemReason(errno) + ")");
        }
        written += static_cast<size_t>(n);
    }
    // A large file starts on its way to the disk while the rest is still
    // being produced, so that commit's flush waits only for the tail.
    written_ += bytes.size();
    if (written_ - writebackStart_ >= writebackChunk) {
        ::sync_file_range(fd_, static_cast<off_t>(writebackStart_), static_cast<off_t>(written_ - writebackStart_),
            SYNC_FILE_RANGE_WRITE);
        writebackStart_ = written_;
    }
}

void ReplacementFile::commit()
{
    commit([this](const fs::path&, const fs::path&) { place(); });
}

void ReplacementFile::commit(const PlaceFunction& place)
{
    if (committed_ || fd_ < 0)
        throw FileError(destination_, "The file was already put in place");
    finish();
    place(path_, destination_);
    committed_ = true;
    discard();
}

void ReplacementFile::finish()
{
    // Keep the permissions of the file being replaced; new files get the usual 0644.
    struct stat existing { };
    const mode_t mode = permissions_                   ? mode_t(*permissions_)
        : ::stat(destination_.c_str(), &existing) == 0 ? (existing.st_mode & 07777)
                                                       : 0644;
    if (::fchmod(fd_, mode) != 0)
        throw FileError(destination_, "Could not set the file's permissions (" + FileError::systemReason(errno) + ")");
    if (::fsync(fd_) != 0)
        throw FileError(destination_, "Could not flush the file (" + FileError::systemReason(errno) + ")");
}

void ReplacementFile::place()
{
    if (!unnamed_) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0)
            throw FileError(destination_, "Could not close the file (" + FileError::systemReason(errno) + ")");
        if (::rename(path_.c_str(), destination_.c_str()) != 0)
            throw FileError(destination_, "Could not replace the file (" + FileError::systemReason(errno) + ")");
        return;
    }
    // A new file appears whole at once.
    if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, destination_.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return;
    if (errno != EEXIST)
        throw FileError(destination_, "Could not put the file in place (" + FileError::systemReason(errno) + ")");
    // A link cannot replace a name: an existing file is replaced through a
    // hidden name that lasts only until the rename.
    fs::path hidden;
    for (int attempt = 1;; ++attempt) {
        hidden = folder_ / (std::string(temporaryPrefix) + randomSuffix());
        if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        if (errno != EEXIST || attempt == 100)
            throw FileError(destination_, "Could not put the file in place (" + FileError::systemReason(errno) + ")");
    }
    if (::rename(hidden.c_str(), destination_.c_str()) != 0) {
        const int error = errno;
        ::unlink(hidden.c_str());
        throw FileError(destination_, "Could not replace the file (" + FileError::systemReason(error) + ")");
    }
}

void ReplacementFile::discard() noexcept
{
    // Removed before closing: the lock holds until the name is gone.
    if (!committed_ && !unnamed_ && !path_.empty())
        ::unlink(path_.c_str());
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

} // namespace platform
