/*
 * Renames go to a name in the file's own folder, so setting a file aside needs no copy.
 */
#include "Platform/Files/SetAside.h"

#include "Platform/Files/FileError.h"
#include "Platform/Values/Date.h"

#include <algorithm>
#include <string>

namespace platform {

namespace fs = std::filesystem;

fs::path setAsideUnreadable(const fs::path& file, std::chrono::system_clock::time_point now, std::string_view what)
{
    std::string stamp = formatIso8601(now);
    // The time's colons become hyphens, so "12:30:05" ends up as "12-30-05" in the name.
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::string base = file.filename().string() + ".unreadable-" + stamp;
    const fs::path folder = file.parent_path();
    fs::path target = folder / base;
    // The bare name counts as the first, so the first numbered one ends in "-2".
    for (int n = 2; fs::exists(target); ++n)
        target = folder / (base + "-" + std::to_string(n));
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec)
        throw FileError(file, "Could not set the unreadable " + std::string(what) + " aside (" + ec.message() + ")");
    return target;
}

fs::path freeAsideName(const fs::path& file, std::string_view label)
{
    std::error_code error;
    for (int n = 1;; ++n) {
        fs::path aside = file;
        aside += "." + std::string(label) + (n == 1 ? std::string() : "-" + std::to_string(n));
        // Looks at the link itself, so a symbolic link whose target is gone still counts as taken.
        if (!fs::exists(fs::symlink_status(aside, error)))
            return aside;
    }
}

} // namespace platform
