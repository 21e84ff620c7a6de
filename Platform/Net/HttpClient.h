#pragma once

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResponse.h"
#include "Platform/Net/RequestHook.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct ProxyServer {
    std::string host;
    int port = 0;

    bool operator==(const ProxyServer&) const = default;
};

struct DownloadProgress {
    int64_t bytesReceived = 0; // resumed bytes included
    int64_t totalBytes = -1;   // -1 while unknown

    double fractionCompleted() const { return totalBytes > 0 ? double(bytesReceived) / double(totalBytes) : 0.0; }
};

struct DownloadOptions {
    // Called on the requesting thread as bytes arrive (coalesced when they
    // come faster than it returns). May throw (CancellationError, say) to
    // stop the download.
    std::function<void(const DownloadProgress&)> progress;
    // Called with the received file before it is put in place, for a
    // successful status only (a path to open during the call, which need
    // not name a file in the folder); throwing rejects the file, which is
    // deleted, and the exception reaches the caller unchanged.
    std::function<void(const std::filesystem::path& receivedFile, const HttpResponse& response)> validate;
    // Keep what arrived when the download fails or is cancelled, and continue
    // from there on the next resumable download of the same URL to the same
    // destination (when the server can resume it; otherwise it starts over).
    bool resumable = false;
    // The address a kept partial file is recorded under and continued for;
    // the request's own when empty. A caller that follows redirects hop by
    // hop names the first address, so the file survives the hops before the
    // one that sends the body.
    std::string resumeKey;
};

// The program's HTTP client over libcurl. Clients are cheap handles onto one
// shared engine (one connection pool, at most 8 transfers at once and 6
// connections per host); each client carries its own configuration. Every
// operation blocks the calling thread, ends early with CancellationError when
// the current task is cancelled, and first passes the request hook.
class HttpClient {
public:
    struct Configuration {
        // Proxies for http and https URLs. None means direct connections:
        // the proxy environment variables are not consulted, callers decide.
        std::optional<ProxyServer> httpProxy;
        std::optional<ProxyServer> httpsProxy;
        // Connections this client opens to one host at once (at most 6).
        int maxConnectionsPerHost = 6;
        // Sent unless the request sets User-Agent itself.
        std::string userAgent = "Vondrel";
    };

    HttpClient();
    explicit HttpClient(Configuration configuration);

    // The client of the program's default configuration.
    static std::shared_ptr<HttpClient> shared();

    const Configuration& configuration() const { return configuration_; }

    // Sends the request and reads the whole response into memory. Throws
    // HttpError when no response arrives, CancellationError when cancelled.
    HttpResponse send(const HttpRequest& request) const;

    // Streams the response body into a temporary file beside `destination`
    // (see ReplacementFile; a resumable download keeps one hidden partial
    // file named after a hash of the destination's name) and, for a
    // successful status, moves it into place atomically (the folder is
    // created when missing). Any other status leaves the
    // destination untouched and returns the response with the start of its
    // body. A failed or cancelled download never leaves a partial file at the
    // destination. Throws HttpError, FileError, CancellationError, or what
    // the validation threw.
    HttpResponse download(const HttpRequest& request, const std::filesystem::path& destination, const DownloadOptions& options = {}) const;

    // Removes what a resumable download to `destination` kept.
    static void discardPartialDownload(const std::filesystem::path& destination);

    // The hook every request passes; null for none. Returns the previous one.
    static std::shared_ptr<RequestHook> setRequestHook(std::shared_ptr<RequestHook> hook);
    static std::shared_ptr<RequestHook> requestHook();

private:
    struct Exchange;
    HttpResponse perform(const HttpRequest& request, Exchange& exchange) const;

    Configuration configuration_;
    uint64_t id_;
};

} // namespace platform
