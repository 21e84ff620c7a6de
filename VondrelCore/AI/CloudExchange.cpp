#include "VondrelCore/AI/CloudExchange.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/AI/CloudAPIError.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace vondrel {

namespace {

constexpr int kMaximumAttempts = 5;
constexpr double kLongestServerWait = 60;
constexpr size_t kBodyExcerptCharacters = 300;

void wait(platform::Clock& clock, double seconds)
{
    clock.sleepFor(std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds)));
}

} // namespace

std::string httpErrorDescription(int statusCode, const std::string& body)
{
    return "HTTP " + std::to_string(statusCode) + ": " + aitext::characterPrefix(body, kBodyExcerptCharacters);
}

namespace CloudExchange {

std::string endpoint(std::string_view baseURL, std::string_view path)
{
    while (!baseURL.empty() && baseURL.back() == '/')
        baseURL.remove_suffix(1);
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return std::string(baseURL) + "/" + std::string(path);
}

platform::HttpResponse sendWithRetries(const platform::HttpClient& session, platform::Clock& clock,
    const platform::HttpRequest& request, const std::function<bool(int status)>& retryable)
{
    for (int attempt = 0;; ++attempt) {
        platform::checkCancellation();
        platform::HttpResponse response = session.send(request);
        if (response.isSuccess() || !retryable(response.status))
            return response;
        if (const auto seconds = retryAfterSeconds(response.headers))
            wait(clock, std::min(*seconds, kLongestServerWait));
        if (attempt + 1 == kMaximumAttempts)
            return response;
        wait(clock, double(1 << (attempt + 1)));
    }
}

std::optional<double> retryAfterSeconds(const platform::HttpHeaders& headers)
{
    const auto text = headers.value("retry-after");
    if (!text || text->empty())
        return std::nullopt;
    double value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end || !(value > 0))
        return std::nullopt;
    return value;
}

std::string bodyText(const std::string& body)
{
    return aitext::isValidUtf8(body) ? body : std::string("<empty>");
}

std::optional<platform::Json> parseObject(const std::string& body)
{
    platform::Json json = platform::parseJson(body);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

std::optional<int64_t> optionalInteger(const platform::Json& object, const char* key)
{
    try {
        return platform::requiredValue<int64_t>(object, key);
    } catch (const platform::JsonError&) {
        return std::nullopt;
    }
}

int64_t integerOrZero(const platform::Json& object, const char* key)
{
    return optionalInteger(object, key).value_or(0);
}

std::optional<std::string> optionalString(const platform::Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace CloudExchange

} // namespace vondrel
