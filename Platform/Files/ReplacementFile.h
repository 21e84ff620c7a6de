#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace platform {

// The next version of a file, written beside it and put in place at once:
// readers see the old file or the whole new one, never a mix.
//
// The data goes to an unnamed file in the destination's folder, so that a
// process killed while writing leaves no name behind. Where the file system
// has no unnamed files it goes to a hidden ".vondrel-tmp-XXXXXX" file that
// the writer keeps locked; such a file left by a killed writer is removed
// by a later replacement in the same folder once it is unlocked and a few
// minutes old (as are the ".<name>.tmp-XXXXXX" files earlier versions left
// beside the same destination). Nothing else in the folder is touched.
//
// The folder is created when missing. Errors are FileError; a file dropped
// before commit() leaves the destination as it was and nothing else.
class ReplacementFile {
public:
    enum class Temporary {
        unnamed, // where the file system allows; a hidden name elsewhere
        named,   // a hidden name, as on file systems without unnamed files
    };

    explicit ReplacementFile(std::filesystem::path destination, Temporary temporary = Temporary::unnamed);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    const std::filesystem::path& destination() const { return destination_; }
    // Open for reading and writing until commit().
    int descriptor() const { return fd_; }
    // Where the data can be opened by name until commit().
    const std::filesystem::path& path() const { return path_; }

    // Appends to the file.
    void write(std::string_view bytes);

    // The permissions the file gets when it is put in place, in place of
    // those of the file it replaces.
    void setPermissions(unsigned mode) { permissions_ = mode; }

    // Flushes the data to disk, gives it the permissions of the file it
    // replaces (0644 for a new one) and puts it at the destination.
    void commit();

    // What puts the finished file (reachable at `file`) at `destination`.
    using PlaceFunction = std::function<void(const std::filesystem::path& file, const std::filesystem::path& destination)>;
    // commit() with its last step replaced (tests fail or stop it there).
    void commit(const PlaceFunction& place);

private:
    void finish();
    void place();
    void discard() noexcept;

    std::filesystem::path destination_;
    std::filesystem::path folder_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool unnamed_ = false;
    bool committed_ = false;
    std::optional<unsigned> permissions_;
    // Bytes written, and where the part not yet sent to the disk begins.
    uint64_t written_ = 0;
    uint64_t writebackStart_ = 0;
};

} // namespace platform
