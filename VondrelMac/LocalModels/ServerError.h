#pragma once

#include "Platform/Values/KindedError.h"

#include <string>

namespace vondrel {

enum class ServerErrorKind {
    inferenceError,
    noBinary,
    binaryNotFound,
    checksumMismatch,
    startupTimeout,
    notRunning
};

// Failures of the local inference server; what() is the text shown to the
// user. The message is the detail given with the error, which only
// inferenceError's text quotes.
class ServerError : public platform::KindedError<ServerError, ServerErrorKind> {
public:
    explicit ServerError(Kind kind, const std::string& detail = {});
};

} // namespace vondrel
