/*
 * Looks up the process's real user ID in the password database and keeps the comment field up to
 * its first comma.
 */
#include "VondrelCore/Support/AccountName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vondrel {

std::string systemAccountFullName()
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no size to suggest; 16384 bytes then serve. The entry's strings
    // point into this buffer, so it must outlive them.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
        return {};
    std::string gecos(found->pw_gecos);
    // Without a comma, find gives npos and the whole field is kept.
    return gecos.substr(0, gecos.find(','));
}

} // namespace vondrel
