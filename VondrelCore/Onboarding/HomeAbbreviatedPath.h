#pragma once

#include <string>

namespace vondrel {

// `path` with a leading `home` written "~", as folders are shown to the user:
// only where home is followed by "/" or ends the path, so with home
// "/home/ann", "/home/ann2/x" stays whole. A trailing "/" of `home` is
// ignored; an empty home or "/" abbreviates nothing.
std::string homeAbbreviatedPath(const std::string& path, std::string home);

// The same with the current user's home folder.
std::string homeAbbreviatedPath(const std::string& path);

} // namespace vondrel
