#pragma once

#include <string>

namespace vondrel {

// What a person reads when the download of `subject` ("Phi-4 Mini", "The
// transcription model") failed for `reason` (an error's own text). A network
// failure is named as one, with what to do about it:
// "Phi-4 Mini could not be downloaded because of a network error: <reason>.
// Check the internet connection, then press Retry." (`retry` names the
// button that tries again); any other failure is "<subject> could not be
// downloaded: <reason>".
std::string downloadFailureText(
    const std::string& subject, const std::string& reason, bool networkFailure, const std::string& retry = "Retry");

} // namespace vondrel
