/*
 * Shortens a path for display by comparing text, with the home folder either given or looked up.
 */
#include "VondrelCore/Onboarding/HomeAbbreviatedPath.h"

#include "Platform/Files/Folders.h"

namespace vondrel {

std::string homeAbbreviatedPath(const std::string& path, std::string home)
{
    // Stops at one character, so "/" is still there for the next check.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.empty() || home == "/" || !path.starts_with(home))
        return path;
    if (path.size() == home.size())
        return "~";
    // The path is longer than home here, so the index is valid.
    if (path[home.size()] != '/')
        return path;
    return "~" + path.substr(home.size());
}

std::string homeAbbreviatedPath(const std::string& path)
{
    return homeAbbreviatedPath(path, platform::homeDirectory().string());
}

} // namespace vondrel
