/*
 * Builds the download addresses of models and datasets and reads the proxy settings from the
 * environment. Each address starts from baseURL(), which is looked up anew on every call, so a
 * later setBaseURL affects only addresses built after it. The override is the one piece of shared
 * mutable state and is guarded by a mutex. Proxy values are split by authorityOf and turned into
 * servers by proxySettings, which logs the outcome.
 */
#include "ZerrantAudio/Models/ModelRegistry.h"

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/HubRepo.h"

#include <charconv>
#include <cstdlib>
#include <mutex>

namespace zerrant::ModelRegistry {

namespace {

const AppLogger& registryLogger()
{
    static const AppLogger instance("ModelRegistry");
    return instance;
}

// The value may be read or written only while the mutex is held.
struct Override {
    std::mutex mutex;
    std::optional<std::string> value;
};

Override& baseOverride()
{
    // A function-local static is constructed on first use, so the override also works when called
    // during the start-up of other static objects.
    static Override holder;
    return holder;
}

bool parsable(std::string_view text)
{
    // With a signed char, bytes from 0x80 up would be negative and fail the first test; as
    // unsigned values, the bytes of UTF-8 text pass.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{'
            || c == '|' || c == '}')
            return false;
    return true;
}

std::string checked(std::string text)
{
    // The exception carries the rejected text, so a caller can see which address failed.
    if (!parsable(text))
        throw Error(text);
    return text;
}

struct Authority {
    std::string userInfo; // empty when none
    std::string host;
    std::optional<int> port;
};

// The authority of "scheme://[user[:password]@]host[:port][/...]", or none.
std::optional<Authority> authorityOf(std::string_view url)
{
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return std::nullopt;
    std::string_view rest = url.substr(schemeEnd + 3);
    // Without a path, query or fragment the search gives npos, and substr then keeps the whole
    // rest.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    Authority authority;
    // The last '@' is the divider, so one inside a password stays in the user information, which
    // is stored with its closing '@'.
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        authority.userInfo = std::string(rest.substr(0, at + 1));
        rest = rest.substr(at + 1);
    }
    std::string_view portText;
    // Brackets mark a host that contains colons itself: "[::1]:8080" gives the host "::1" and the
    // port 8080.
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        authority.host = std::string(rest.substr(1, close - 1));
        const auto after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return std::nullopt;
            portText = after.substr(1);
        }
    } else {
        const auto colon = rest.rfind(':');
        authority.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos)
            portText = rest.substr(colon + 1);
    }
    // "host:" and "host" both leave the port unset; neither is an error at this point.
    if (!portText.empty()) {
        int port = 0;
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The end check refuses trailing text such as "80a", and from_chars reports a number too
        // large for int as an error.
        if (error != std::errc() || end != portText.data() + portText.size() || port < 0 || port > 65535)
            return std::nullopt;
        authority.port = port;
    }
    return authority;
}

// The value with the credentials of its authority left out.
std::string withoutCredentials(std::string_view value)
{
    const auto schemeEnd = value.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::string(value);
    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = value.find_first_of("/?#", authorityStart);
    // If authorityEnd is npos the difference is still very large, and substr cuts it to the text
    // that is there.
    const auto authority = value.substr(authorityStart, authorityEnd - authorityStart);
    const auto at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(value);
    return std::string(value.substr(0, authorityStart)) + std::string(value.substr(authorityStart + at + 1));
}

} // namespace

std::string baseURL()
{
    {
        auto& holder = baseOverride();
        std::lock_guard lock(holder.mutex);
        // The order of precedence is the override, REGISTRY_URL, MODEL_REGISTRY_URL, then the
        // hub's endpoint. The string is copied while the lock is held, so a concurrent setBaseURL
        // cannot change it midway.
        if (holder.value)
            return *holder.value;
    }
    for (const char* name : {"REGISTRY_URL", "MODEL_REGISTRY_URL"})
        if (const char* value = std::getenv(name))
            return value;
    return platform::HubEnvironment::endpoint();
}

void setBaseURL(std::optional<std::string> base)
{
    auto& holder = baseOverride();
    std::lock_guard lock(holder.mutex);
    // Passing nullopt removes the override and brings the environment back into effect.
    holder.value = std::move(base);
}

namespace {

platform::HubRepo model(std::string_view repo) { return {std::string(repo)}; }
platform::HubRepo dataset(std::string_view repo) { return {std::string(repo), platform::HubRepoType::dataset}; }

} // namespace

std::string apiModelsURL(std::string_view repo, std::string_view path)
{
    // The base is fetched once per address, so host and path cannot come from two different
    // settings.
    return checked(model(repo).apiUrl(baseURL()) + "/" + std::string(path));
}

std::string apiDatasetsURL(std::string_view repo, std::string_view path)
{
    return checked(dataset(repo).apiUrl(baseURL()) + "/" + std::string(path));
}

std::string resolveModelURL(std::string_view repo, std::string_view file)
{
    return checked(model(repo).fileUrl(baseURL(), file));
}

std::string resolveDatasetURL(std::string_view repo, std::string_view file)
{
    return checked(dataset(repo).fileUrl(baseURL(), file));
}

std::string datasetResolveBase(std::string_view repo)
{
    return dataset(repo).contentRoot(baseURL());
}

std::optional<platform::ProxyServer> proxySettings(std::string_view proxyURL, std::string_view scheme)
{
    const auto authority = authorityOf(proxyURL);
    if (!authority || authority->host.empty() || !authority->port) {
        registryLogger().warning("Invalid " + std::string(scheme) + " proxy URL: " + withoutCredentials(proxyURL));
        return std::nullopt;
    }
    // The scheme is the caller's label, compared exactly and in upper case; it is not read from
    // the address.
    if (scheme != "HTTPS" && scheme != "HTTP")
        return std::nullopt;
    registryLogger().info("Configured " + std::string(scheme) + " proxy: " + authority->host + ":"
        + std::to_string(*authority->port));
    return platform::ProxyServer{authority->host, *authority->port};
}

std::optional<ProxyConfiguration> proxyConfiguration()
{
    ProxyConfiguration configuration;
    if (const char* value = std::getenv("https_proxy"))
        configuration.https = proxySettings(value, "HTTPS");
    if (const char* value = std::getenv("http_proxy"))
        configuration.http = proxySettings(value, "HTTP");
    // A single valid proxy is enough for a result. Variables that are unset or refused leave their
    // field empty, and nullopt is returned only when both are.
    if (!configuration.https && !configuration.http)
        return std::nullopt;
    return configuration;
}

} // namespace zerrant::ModelRegistry
