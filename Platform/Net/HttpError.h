#pragma once

#include "Platform/Values/KindedError.h"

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
};

} // namespace platform
