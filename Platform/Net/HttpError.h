#pragma once

#include "Platform/Values/KindedError.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class HttpErrorKind {
    invalidRequest, // malformed URL, unsupported scheme, bad header field
    refused,        // the request hook did not let the request out
    cannotFindHost,
    cannotConnect,
    timedOut,
    secureConnectionFailed, // TLS handshake or certificate check
    tooManyRedirects,
    connectionLost,
    other,
};

// A request that did not produce a response: refused before sending, or a
// transport failure. A response with any status, 404 and 500 included, is
// not an error of the client; callers judge statuses themselves. (A download
// that cannot be written throws FileError.)
class HttpError : public KindedError<HttpError, HttpErrorKind> {
public:
    // An empty message shows the kind's default message.
    HttpError(Kind kind, const std::string& message);

    static std::string_view defaultMessage(Kind kind);

    // No server answered: its name did not resolve, it could not be reached,
    // the request timed out or the connection dropped. A refusal here or a
    // request that could not be made is none.
    bool isNetworkFailure() const;
};

// The network failure behind `error`: the error itself or one nested in it
// (std::throw_with_nested), however deep; nothing when there is none.
std::optional<HttpError> networkFailure(const std::exception& error);

} // namespace platform
