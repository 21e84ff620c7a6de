#pragma once

#include "Platform/Net/HttpHeaders.h"
#include "Platform/Values/Json.h"

#include <optional>
#include <string>

namespace platform {

// What the server answered, after any redirects were followed.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    // For a download: empty when the file was put in place, else the start of
    // the error body.
    std::string body;
    // The URL that gave this response.
    std::string url;
    int redirectCount = 0;
    // A download's size on disk once in place (resumed bytes included).
    int64_t bytesWritten = 0;

    bool isSuccess() const { return status >= 200 && status <= 299; }

    // The body parsed as JSON; throws JsonError.
    Json json() const { return parseJson(body); }

    // The bare file name that Content-Disposition suggests, without any
    // folder part; nullopt when there is none or it names no usable file.
    std::optional<std::string> suggestedFilename() const;
};

} // namespace platform
