#include "Platform/Archive/ZipEntry.h"

#include <string_view>

namespace platform {

bool ZipEntry::hasSafeName() const
{
    std::string_view rest = name;
    if (kind == Kind::directory && rest.ends_with('/'))
        rest.remove_suffix(1);
    if (rest.empty())
        return false;
    while (true) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // A backslash is a folder separator to some unpackers.
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos
            || part.find('\0') != std::string_view::npos)
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

std::string ZipEntry::folder() const
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string ZipEntry::fileName() const
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace platform
