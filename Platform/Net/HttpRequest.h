#pragma once

#include "Platform/Net/HttpHeaders.h"
#include "Platform/Values/Json.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// One HTTP request. The body is bytes (std::string as a byte buffer).
struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    // The request fails when no byte moves in either direction for this
    // long, connecting included.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // An upper bound on the whole exchange, when set.
    std::optional<std::chrono::milliseconds> totalTimeout;
    bool followRedirects = true;
    // A file of the authorities to trust instead of the system's, when set.
    std::optional<std::filesystem::path> certificateBundle;

    static HttpRequest get(std::string url);
    // A request whose body is `json` in compact form, with a matching
    // Content-Type header.
    static HttpRequest json(std::string method, std::string url, const Json& json);
    static HttpRequest postJson(std::string url, const Json& json) { return HttpRequest::json("POST", std::move(url), json); }
};

} // namespace platform
