/*
 * Turns environment variables into the endpoint, certificate path and timeouts of Hub requests.
 * The public functions hold no state: they go through one lookup that treats an empty variable
 * like an unset one, and the two timeouts share one parser that yields nothing for text it cannot
 * use.
 */
#include "Platform/Hub/HubEnvironment.h"

#include "Platform/Hub/HubRepo.h"

#include <cmath>
#include <cstdlib>

namespace platform::HubEnvironment {

namespace {

std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::chrono::milliseconds> seconds(const char* name)
{
    const auto value = variable(name);
    if (!value)
        return std::nullopt;
    // strtod stops at the first character it cannot read, so "10s" is refused by the check for the
    // terminator and a blank text by end not having moved. Writing !(parsed > 0) also refuses NaN,
    // which parsed <= 0 would let through.
    char* end = nullptr;
    const double parsed = std::strtod(value->c_str(), &end);
    if (end == value->c_str() || *end != '\0' || !(parsed > 0))
        return std::nullopt;
    // Kept well inside what a steady-clock deadline in nanoseconds can hold.
    constexpr double longest = 2e9;
    // Rounding up keeps a tiny positive value from becoming a zero timeout: 0.0001 s gives 1 ms.
    // Infinity passes the check above and is capped here before the integer conversion.
    return std::chrono::milliseconds(int64_t(std::ceil(std::min(parsed, longest) * 1000)));
}

} // namespace

std::string endpoint()
{
    auto value = variable("HF_ENDPOINT").value_or(std::string(defaultHubEndpoint));
    // Strips repeated slashes, but a text of nothing but slashes keeps one, so the result is never
    // empty.
    while (value.size() > 1 && value.back() == '/')
        value.pop_back();
    return value;
}

std::optional<std::filesystem::path> certificateBundle()
{
    for (const char* name : {"REQUESTS_CA_BUNDLE", "CURL_CA_BUNDLE"})
        if (auto value = variable(name))
            return std::filesystem::path(*value);
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> downloadTimeout() { return seconds("HF_HUB_DOWNLOAD_TIMEOUT"); }

std::optional<std::chrono::milliseconds> metadataTimeout() { return seconds("HF_HUB_ETAG_TIMEOUT"); }

} // namespace platform::HubEnvironment
