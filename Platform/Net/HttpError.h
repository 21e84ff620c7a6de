#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A request that did not produce a response: refused before sending, or a
// transport failure. A response with any status, 404 and 500 included, is
// not an error of the client; callers judge statuses themselves. (A download
// that cannot be written throws FileError.)
class HttpError : public std::runtime_error {
public:
    enum class Kind {
        invalidRequest,           // malformed URL, unsupported scheme, bad header field
        refused,                  // the request hook did not let the request out
        cannotFindHost,
        cannotConnect,
        timedOut,
        secureConnectionFailed,   // TLS handshake or certificate check
        tooManyRedirects,
        connectionLost,
        other,
    };

    HttpError(Kind kind, const std::string& message);

    Kind kind() const { return kind_; }

    static std::string_view defaultMessage(Kind kind);

private:
    Kind kind_;
};

} // namespace platform
