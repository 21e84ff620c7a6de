#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A Hub operation that got an answer it cannot use. Transport failures stay
// HttpError, file-system failures FileError.
class HubError : public std::runtime_error {
public:
    enum class Kind {
        invalidRepositoryId,   // the identifier cannot name a repository (or a folder)
        unsafeFilePath,        // a listed file path would leave the repository's folder
        authorizationRequired, // 401 or 403
        notFound,              // 404 for the repository or one of its files
        rateLimited,           // 429
        unexpectedStatus,
        invalidResponse, // a listing that is not what the Hub sends
    };

    HubError(Kind kind, std::string message, int status = 0, std::string detail = {})
        : std::runtime_error(std::move(message))
        , kind_(kind)
        , status_(status)
        , detail_(std::move(detail))
    {
    }

    Kind kind() const { return kind_; }
    // The HTTP status behind the error; 0 when none.
    int status() const { return status_; }
    // For callers that name more than the message does: the path as listed
    // (unsafeFilePath), else the start of the answer's body.
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    int status_;
    std::string detail_;
};

} // namespace platform
