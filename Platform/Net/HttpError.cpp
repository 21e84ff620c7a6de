/*
 * Supplies the texts and classification behind HttpError. The message table and the cases in
 * isNetworkFailure() both follow the enum HttpErrorKind, so a new kind must be entered in both.
 * networkFailure() applies that classification along a chain of nested exceptions, outermost
 * first.
 */
#include "Platform/Net/HttpError.h"

#include <array>

namespace platform {

namespace {

// In the order of HttpError::Kind.
constexpr std::array<std::string_view, 9> kMessages{
    "The request is not valid.",
    "The request was not allowed to leave this computer.",
    "A server with the specified host name could not be found.",
    "Could not connect to the server.",
    "The request timed out.",
    "A secure connection to the server could not be made.",
    "The server redirected the request too many times.",
    "The network connection was lost.",
    "The request failed.",
};

} // namespace

HttpError::HttpError(Kind kind, const std::string& message)
    : KindedError(kind, message, message.empty() ? std::string(defaultMessage(kind)) : message)
{
}

std::string_view HttpError::defaultMessage(Kind kind)
{
    // The kind's position in the enum is the index: timedOut is 4 and picks the fifth text.
    // Reordering the enum without the table would show wrong messages.
    return kMessages[static_cast<size_t>(kind)];
}

bool HttpError::isNetworkFailure() const
{
    switch (kind()) {
    case Kind::cannotFindHost:
    case Kind::cannotConnect:
    case Kind::timedOut:
    case Kind::connectionLost:
        return true;
    case Kind::invalidRequest:
    case Kind::refused:
    case Kind::secureConnectionFailed:
    case Kind::tooManyRedirects:
    case Kind::other:
        break;
    }
    return false;
}

std::optional<HttpError> networkFailure(const std::exception& error)
{
    // An HttpError of another kind, such as refused, does not end the search; what is nested in it
    // is still examined.
    if (const auto* http = dynamic_cast<const HttpError*>(&error); http && http->isNetworkFailure())
        return *http;
    try {
        // Does nothing when `error` carries no nested exception, so control falls through to the
        // nullopt below.
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return networkFailure(inner);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace platform
