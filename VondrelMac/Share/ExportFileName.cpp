/*
 * Reduces a title to a plain file-name stem.
 */
#include "VondrelMac/Share/ExportFileName.h"

#include "Platform/Text/Regex.h"

namespace vondrel {

std::string exportFileName(std::string_view title)
{
    static const auto kept = platform::Regex::compile("[^a-zA-Z0-9 ]");
    std::string name = kept->replaceAll(title, "");
    // Trimming follows the filter because dropped characters can expose spaces: "(!) Plan" becomes
    // " Plan", then "Plan".
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "Vondrel Notes";
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

} // namespace vondrel
