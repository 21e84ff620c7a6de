/*
 * Both factories fill in a default-constructed HttpRequest, so its 60-second idle limit and
 * redirect following apply until the caller changes them. Neither checks the URL or the method.
 */
#include "Platform/Net/HttpRequest.h"

namespace platform {

HttpRequest HttpRequest::get(std::string url)
{
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::json(std::string method, std::string url, const Json& json)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers.set("Content-Type", "application/json");
    request.body = writeJson(json, {.prettyPrinted = false, .sortedKeys = false, .escapeSlashes = false});
    return request;
}

} // namespace platform
