/*
 * Formats a progress snapshot as one line of text. The percentage comes from fractionCompleted as
 * stored, not from the byte counts beside it.
 */
#include "Platform/Hub/HubProgress.h"

#include <cmath>
#include <cstdio>

namespace platform {

std::string HubProgress::description() const
{
    char text[160];
    std::snprintf(text, sizeof text, "%lld of %lld files, %.1f MB of %.1f MB (%d%%)", static_cast<long long>(completedFiles),
        static_cast<long long>(totalFiles), double(completedBytes) / 1e6, double(totalBytes) / 1e6,
        static_cast<int>(std::floor(fractionCompleted * 100)));
    std::string result = text;
    // Appended outside the fixed buffer, so a long path is not cut off.
    if (!currentFile.empty())
        result += ", downloading " + currentFile;
    return result;
}

} // namespace platform
