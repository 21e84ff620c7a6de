#pragma once

#include "Platform/Values/KindedError.h"

#include <string>

namespace vondrel {

enum class ServerErrorKind {
    inferenceError,
    noBinary,
    binaryNotFound,
    checksumMismatch,
    // No digest is set for the release archive, so nothing may be installed.
    noDigest,
    // The release server did not hand over the archive.
    downloadFailed,
    startupTimeout,
    notRunning
};

// Failures of the local inference server; what() is the text shown to the
// user. The message is the detail given with the error, which
// inferenceError's and downloadFailed's texts quote, and which stands for
// the whole text of noBinary and noDigest when given (where the server was
// looked for and what lets it be installed).
class ServerError : public platform::KindedError<ServerError, ServerErrorKind> {
public:
    explicit ServerError(Kind kind, const std::string& detail = {});
};

} // namespace vondrel
