#pragma once

#include "Platform/Concurrency/Clock.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Values/Json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the two cloud clients share: the endpoint, the attempts with their
// waits, and the lenient reading of a reply.
namespace vondrel::CloudExchange {

// The base URL and the path joined with a single "/".
std::string endpoint(std::string_view baseURL, std::string_view path);

// Sends `request` through `session`, and sends it again while the status is
// one that `retryable` accepts, at most five times in all. Before each repeat
// it waits the server's "retry-after" (when usable, at most 60 s) and then
// 2, 4, 8 and 16 s on `clock`. Returns the last response, whatever its
// status. Transport failures (HttpError) end it at once; so does the task's
// cancellation, during a request or a wait (CancellationError).
platform::HttpResponse sendWithRetries(const platform::HttpClient& session, platform::Clock& clock,
    const platform::HttpRequest& request, const std::function<bool(int status)>& retryable);

// The seconds of a "retry-after" field whose whole text is a number in the
// C locale's syntax, greater than 0; none otherwise (an HTTP date, say).
std::optional<double> retryAfterSeconds(const platform::HttpHeaders& headers);

// The body as text, or "<empty>" when it is not UTF-8.
std::string bodyText(const std::string& body);

// The body parsed as JSON (throws platform::JsonError when it is not), or
// none when its top level is not an object.
std::optional<platform::Json> parseObject(const std::string& body);

// A member read leniently: the integer, else 0 / none; the string, else none.
int64_t integerOrZero(const platform::Json& object, const char* key);
std::optional<int64_t> optionalInteger(const platform::Json& object, const char* key);
std::optional<std::string> optionalString(const platform::Json& object, const char* key);

} // namespace vondrel::CloudExchange
