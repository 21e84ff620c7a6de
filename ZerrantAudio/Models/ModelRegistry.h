#pragma once

#include "Platform/Net/HttpClient.h"
#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string>
#include <string_view>

// Where the library's model registry is, the URLs of its file and listing
// endpoints, and the downloads' proxies from the environment.
namespace zerrant::ModelRegistry {

enum class ErrorKind {
    invalidURL
};

// "Invalid URL construction: " + the rejected text.
class Error : public platform::KindedError<Error, ErrorKind> {
public:
    explicit Error(const std::string& text)
        : KindedError(ErrorKind::invalidURL, text, "Invalid URL construction: " + text)
    {
    }
    static constexpr platform::RawValueTable<ErrorKind, 1> kindNames{"ModelRegistry.Error", {{
                                                                                                {ErrorKind::invalidURL, "invalidURL"},
                                                                                            }}};
};

// The effective base, read afresh each time: the override once written, else
// $REGISTRY_URL, else $MODEL_REGISTRY_URL (present counts, even empty; used
// as found), else the public hub. A host program sets the override once,
// before the first download; nullopt takes it back (tests do).
std::string baseURL();
void setBaseURL(std::optional<std::string> base);

// The Hub's addresses (platform::HubRepo's) on the base; nothing is escaped
// or normalised. Throws Error for text no URL parser takes (blanks,
// controls, and the like).
std::string apiModelsURL(std::string_view repo, std::string_view path);      // base/api/models/repo/path
std::string apiDatasetsURL(std::string_view repo, std::string_view path);    // base/api/datasets/repo/path
std::string resolveModelURL(std::string_view repo, std::string_view file);   // base/repo/resolve/main/file
std::string resolveDatasetURL(std::string_view repo, std::string_view file); // base/datasets/repo/resolve/main/file
std::string datasetResolveBase(std::string_view repo);                       // base/datasets/repo/resolve/main

// The proxies of $https_proxy and $http_proxy (lower case only): host and
// explicit port of each; a value without them is left out with a warning
// that never shows its credentials. None when neither gives one.
struct ProxyConfiguration {
    std::optional<platform::ProxyServer> https;
    std::optional<platform::ProxyServer> http;
    bool operator==(const ProxyConfiguration&) const = default;
};
std::optional<ProxyConfiguration> proxyConfiguration();
// One variable's proxy; `scheme` is "HTTPS" or "HTTP" (anything else: none, silently).
std::optional<platform::ProxyServer> proxySettings(std::string_view proxyURL, std::string_view scheme);

} // namespace zerrant::ModelRegistry
