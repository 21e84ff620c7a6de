#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace vondrel {

// The text of an HTTP failure: "HTTP " + the status + ": " + the first 300
// characters of the body.
std::string httpErrorDescription(int statusCode, const std::string& body);

// The error of a cloud client: a kind and its payload, with what() the text
// the user sees. `Texts` names the service in the two texts that differ
// between the clients (`invalidResponse`, `missingAPIKey`), so each client
// has an exception type of its own.
template <typename Texts>
class CloudAPIError : public std::runtime_error {
public:
    enum class Kind {
        httpError,
        decodingError,
        invalidURL,
        invalidResponse,
        missingAPIKey
    };

    static CloudAPIError httpError(int statusCode, std::string body)
    {
        std::string text = httpErrorDescription(statusCode, body);
        return CloudAPIError(Kind::httpError, std::move(text), statusCode, std::move(body));
    }
    static CloudAPIError decodingError(std::string reason)
    {
        std::string text = "Response decoding failed: " + reason;
        return CloudAPIError(Kind::decodingError, std::move(text), 0, std::move(reason));
    }
    static CloudAPIError invalidURL() { return CloudAPIError(Kind::invalidURL, "Invalid API URL"); }
    static CloudAPIError invalidResponse() { return CloudAPIError(Kind::invalidResponse, Texts::invalidResponse); }
    static CloudAPIError missingAPIKey() { return CloudAPIError(Kind::missingAPIKey, Texts::missingAPIKey); }

    Kind kind() const { return kind_; }
    // httpError only.
    int statusCode() const { return statusCode_; }
    // The whole body text of an httpError.
    const std::string& body() const { return payload_; }
    // The reason of a decodingError.
    const std::string& reason() const { return payload_; }

    // Same kind, same payload.
    friend bool operator==(const CloudAPIError& a, const CloudAPIError& b)
    {
        return a.kind_ == b.kind_ && a.statusCode_ == b.statusCode_ && a.payload_ == b.payload_;
    }

private:
    CloudAPIError(Kind kind, std::string text, int statusCode = 0, std::string payload = {})
        : std::runtime_error(std::move(text))
        , kind_(kind)
        , statusCode_(statusCode)
        , payload_(std::move(payload))
    {
    }

    Kind kind_;
    int statusCode_;
    std::string payload_;
};

} // namespace vondrel
