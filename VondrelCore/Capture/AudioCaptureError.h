#pragma once

#include "VondrelCore/Support/CaseError.h"

namespace vondrel {

enum class AudioCaptureErrorKind { configurationFailed, permissionDenied, alreadyCapturing, notCapturing };

class AudioCaptureError : public CaseError<AudioCaptureError, AudioCaptureErrorKind> {
public:
    // A capture or file set-up step could not be done; the message says which.
    static AudioCaptureError configurationFailed(std::string message) { return AudioCaptureError(Kind::configurationFailed, std::move(message)); }
    static AudioCaptureError permissionDenied() { return AudioCaptureError(Kind::permissionDenied); }
    static AudioCaptureError alreadyCapturing() { return AudioCaptureError(Kind::alreadyCapturing); }
    static AudioCaptureError notCapturing() { return AudioCaptureError(Kind::notCapturing); }

    static std::string_view caseName(Kind kind);

private:
    using CaseError::CaseError;
};

} // namespace vondrel
