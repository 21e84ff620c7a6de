#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

namespace vondrel {

enum class AudioCaptureErrorKind {
    configurationFailed,
    permissionDenied,
    alreadyCapturing,
    notCapturing
};

class AudioCaptureError : public platform::KindedError<AudioCaptureError, AudioCaptureErrorKind> {
public:
    // A capture or file set-up step could not be done; the message says which.
    static AudioCaptureError configurationFailed(std::string message) { return AudioCaptureError(Kind::configurationFailed, std::move(message)); }
    static AudioCaptureError permissionDenied() { return AudioCaptureError(Kind::permissionDenied); }
    static AudioCaptureError alreadyCapturing() { return AudioCaptureError(Kind::alreadyCapturing); }
    static AudioCaptureError notCapturing() { return AudioCaptureError(Kind::notCapturing); }

    static constexpr platform::RawValueTable<Kind, 4> kindNames{"AudioCaptureError", {{
                                                                                         {Kind::configurationFailed, "configurationFailed"},
                                                                                         {Kind::permissionDenied, "permissionDenied"},
                                                                                         {Kind::alreadyCapturing, "alreadyCapturing"},
                                                                                         {Kind::notCapturing, "notCapturing"},
                                                                                     }}};

private:
    using KindedError::KindedError;
};

} // namespace vondrel
