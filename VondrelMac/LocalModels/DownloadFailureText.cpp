/*
 * Builds the sentence shown when a download fails, in a plain form or in a network form that adds
 * advice.
 */
#include "VondrelMac/LocalModels/DownloadFailureText.h"

namespace vondrel {

std::string downloadFailureText(
    const std::string& subject, const std::string& reason, bool networkFailure, const std::string& retry)
{
    if (!networkFailure)
        return subject + " could not be downloaded: " + reason;
    // "Timed out" gains a full stop before the advice; "Timed out!" stays as it is.
    const bool closed = reason.ends_with('.') || reason.ends_with('!') || reason.ends_with('?');
    return subject + " could not be downloaded because of a network error: " + reason + (closed ? "" : ".")
        + " Check the internet connection, then press " + retry + ".";
}

} // namespace vondrel
