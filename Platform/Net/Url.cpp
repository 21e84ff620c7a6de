/*
 * Splits absolute URLs with libcurl's own parser and percent-encodes text byte by byte. Url::parse
 * asks one CURLU handle for each part in turn and normalises the answers, so callers get
 * lower-case names, bare IPv6 addresses and a path that is never empty.
 */
#include "Platform/Net/Url.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// Reads one component as an owned string; a missing component and a failed read both give nullopt.
// libcurl allocates the text, so it is copied and released with curl_free.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0)
{
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || !value)
        return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string lowercased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace

std::optional<Url> Url::parse(std::string_view text)
{
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle)
        return std::nullopt;
    // libcurl needs a terminated string, which a string_view does not promise.
    const std::string owned(text);
    // The flag admits schemes libcurl cannot transfer, so parsing does not depend on the protocols
    // it was built with.
    if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = part(handle.get(), CURLUPART_SCHEME);
    auto host = part(handle.get(), CURLUPART_HOST);
    auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || host->empty())
        return std::nullopt;
    Url url;
    url.scheme = lowercased(*scheme);
    url.hostAsWritten = *host;
    // "[::1]" becomes "::1"; the size check leaves a bare "[]" alone.
    if (url.hostAsWritten.size() > 2 && url.hostAsWritten.front() == '[' && url.hostAsWritten.back() == ']')
        url.hostAsWritten = url.hostAsWritten.substr(1, url.hostAsWritten.size() - 2);
    url.host = lowercased(url.hostAsWritten);
    // Port 0 means that the URL names none and libcurl knows no default for the scheme.
    url.port = port ? std::atoi(port->c_str()) : 0;
    auto path = part(handle.get(), CURLUPART_PATH);
    url.path = path && !path->empty() ? std::move(*path) : std::string(1, '/');
    auto decoded = part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
    url.decodedPath = decoded && !decoded->empty() ? std::move(*decoded) : std::string(1, '/');
    url.query = part(handle.get(), CURLUPART_QUERY).value_or("");
    return url;
}

std::string percentEncode(std::string_view text, std::string_view keep)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    // Unsigned, so that bytes above 0x7F give valid table indexes: 0xC3 has the halves 12 and 3
    // and becomes "%C3".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~';
        // A "%" is not unreserved, so text already encoded is encoded again unless `keep` lists
        // it: "%20" becomes "%2520".
        if (unreserved || keep.find(char(c)) != std::string_view::npos) {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return encoded;
}

} // namespace platform
