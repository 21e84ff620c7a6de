/*
 * Sends HTTP requests through a shared curl engine and turns each outcome into a response or an
 * exception. Both send and download end in perform, which validates the request, asks the hook,
 * sets up the curl handle, submits the transfer and waits for it on the calling thread. A download
 * also has a file on disk beside its destination, which is installed, kept for resuming or deleted
 * depending on how the transfer ended. The transfer is shared with the engine and the cancellation
 * callback, so its progress and finished state are read under its mutex while it runs.
 */
#include "Platform/Net/HttpClient.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/ReplacementFile.h"
#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"
#include "Platform/Net/ConnectionOverrides.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Internal/CurlEngine.h"
#include "Platform/Net/Internal/CurlTransfer.h"
#include "Platform/Net/Url.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;
using detail::CurlEngine;
using detail::CurlTransfer;

namespace {

const Logger& logger()
{
    static const Logger value(logSubsystem, "HttpClient");
    return value;
}

std::mutex hookMutex;
// Guarded by hookMutex. Readers copy the pointer, so a hook that is replaced during a request
// lives until that request is done with it.
std::shared_ptr<RequestHook> installedHook;
std::atomic<uint64_t> nextClientId{1};

std::string systemReason(int error)
{
    return std::strerror(error);
}

// Scheme, host, port and path: what logs may show of a URL (the query can
// hold keys).
std::string loggable(const Url& url)
{
    return url.scheme + "://" + url.host + ":" + std::to_string(url.port) + url.path;
}

// Throws invalidRequest for anything that must not reach curl. The method is checked by the rule
// for header names, since HTTP spells both as the same kind of token.
Url validatedUrl(const HttpRequest& request)
{
    auto url = Url::parse(request.url);
    if (!url || (url->scheme != "http" && url->scheme != "https"))
        throw HttpError(HttpError::Kind::invalidRequest, "\"" + request.url + "\" is not a web address this program can open.");
    if (request.method.empty() || headerFieldProblem(request.method, "").has_value())
        throw HttpError(HttpError::Kind::invalidRequest, "\"" + request.method + "\" is not an HTTP method.");
    for (const auto& field : request.headers)
        if (auto problem = headerFieldProblem(field.name, field.value))
            throw HttpError(HttpError::Kind::invalidRequest, *problem);
    return *url;
}

// An unresolved proxy counts as a host not found, and a body cut short as a lost connection. Codes
// not listed become other; perform adds curl's own text to the message, so the detail survives the
// grouping.
HttpError::Kind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::Kind::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return HttpError::Kind::cannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Kind::timedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return HttpError::Kind::secureConnectionFailed;
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpError::Kind::tooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HttpError::Kind::invalidRequest;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return HttpError::Kind::connectionLost;
    default:
        return HttpError::Kind::other;
    }
}

// With the loopback-only override on, a connection anywhere else is refused
// here, whatever the name resolved to.
curl_socket_t openLoopbackSocket(void*, curlsocktype, curl_sockaddr* address)
{
    bool loopback = false;
    if (address->family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
        loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    } else if (address->family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
        loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)
            || (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127);
    }
    // curl reports a refused socket as CURLE_COULDNT_CONNECT, which kindOf turns into
    // cannotConnect.
    if (!loopback)
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// A bundle file's certificates, ending in a line break; none when it cannot
// be read (the handshake then fails, as curl's own reading would).
std::string certificatesIn(const std::filesystem::path& path)
{
    std::string contents;
    try {
        contents = readFile(path);
    } catch (const FileError&) {
    }
    if (!contents.empty() && contents.back() != '\n')
        contents += '\n';
    return contents;
}

// The system's authorities, read once, for when extra certificates are
// trusted (a certificate blob replaces curl's default bundle).
const std::string& systemCertificates()
{
    // The initialiser runs once even when several threads arrive together. If curl names no bundle
    // or the file cannot be read, the result is empty and stays so for the life of the process.
    static const std::string bundle = [] {
        CURL* probe = curl_easy_init();
        char* path = nullptr;
        std::string contents;
        if (probe && curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path)
            contents = certificatesIn(path);
        if (probe)
            curl_easy_cleanup(probe);
        return contents;
    }();
    return bundle;
}

curl_slist* appended(curl_slist* list, const std::string& entry)
{
    // A null list is fine: the first append creates it. Callers store the returned head each time.
    curl_slist* extended = curl_slist_append(list, entry.c_str());
    if (!extended) {
        curl_slist_free_all(list);
        throw std::bad_alloc();
    }
    return extended;
}

void callHookAfterwards(const std::shared_ptr<RequestHook>& hook, const HttpRequest& request, const RequestOutcome& outcome)
{
    if (!hook)
        return;
    // The request is already decided at this point, so a std::exception from the hook is logged
    // and dropped rather than replacing the request's own result or error.
    try {
        hook->didFinish(request, outcome);
    } catch (const std::exception& error) {
        logger().error("The request hook failed after a request: ", error.what());
    }
}

// A download's file beside its destination while bytes arrive: a
// replacement file, or for a resumable download the destination's one
// partial file.
class ReceivingFile {
public:
    ReceivingFile(const fs::path& destination, bool resumable, const std::string& url)
        : destination_(destination)
    {
        // A bare file name has an empty parent path, which create_directories could not use.
        const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
            throw FileError(folder, "Could not create the folder (" + ec.message() + ")");
        // When another download holds the partial file, this one falls through to a replacement
        // file: it starts from zero and cannot be resumed, but the two never write to the same
        // file.
        if (resumable && openPartial(url))
            return;
        replacement_.emplace(destination);
        // This descriptor stays the property of replacement_, which is why the destructor closes
        // fd_ only when there is no replacement.
        fd_ = replacement_->descriptor();
        path_ = replacement_->path();
    }

    ~ReceivingFile()
    {
        // Removed before closing: the lock on a partial file holds until it
        // is gone.
        if (!installed_ && !kept_)
            discard();
        if (fd_ >= 0 && !replacement_)
            ::close(fd_);
    }

    ReceivingFile(const ReceivingFile&) = delete;
    ReceivingFile& operator=(const ReceivingFile&) = delete;

    // Named after a hash of the destination's name, so that they fit
    // wherever the destination's name does.
    static fs::path partialPath(const fs::path& destination)
    {
        // The prefix has 17 characters and the hash part 32, so the name is always 49 long, or 54
        // with .json. It depends only on the destination, so a later run finds the same file
        // again.
        return destination.parent_path() / (".vondrel-partial-" + sha256Hex(destination.filename().string()).substr(0, 32));
    }
    static fs::path partialRecordPath(const fs::path& destination)
    {
        return partialPath(destination).concat(".json");
    }

    int descriptor() const { return fd_; }
    const fs::path& path() const { return path_; }
    int64_t resumeOffset() const { return resumeOffset_; }
    const std::string& validator() const { return validator_; }

    // After a failure: a resumable file that holds a usable start is kept
    // with what is needed to continue it; anything else goes.
    void keepAfterFailure(const CurlTransfer& transfer, const std::string& url)
    {
        // Returning with kept_ still false leaves the destructor to delete the partial file and
        // its record. A replacement file is never kept.
        if (!resumable_ || transfer.writeFailure || transfer.rangeFailure)
            return;
        // The record on disk still describes the earlier bytes, so it is not rewritten. On a first
        // attempt that failed to connect, resumeOffset_ is 0 and the empty file is deleted.
        if (!transfer.bodyToFile) {
            // Nothing new reached the file: it is as good as before.
            kept_ = resumeOffset_ > 0;
            return;
        }
        std::string validator = transfer.headers.value("ETag").value_or("");
        // Continuing a file needs a validator that promises identical bytes. A weak tag such as
        // W/"5" only promises equivalent content, so the modification date is tried instead; with
        // neither, the file is not kept.
        if (validator.empty() || validator.starts_with("W/"))
            validator = transfer.headers.value("Last-Modified").value_or("");
        if (validator.empty() || transfer.fileBytes <= 0)
            return;
        Json record = Json::object();
        // Holds the caller's resume key, which is the request's URL unless another key was given;
        // openPartial compares it on the next attempt.
        record["url"] = url;
        record["validator"] = validator;
        try {
            writeFileAtomically(partialRecordPath(destination_), writeJson(record));
            // Set only once the record is written: without a record the bytes could not be matched
            // to a URL, and the next attempt would empty the file anyway.
            kept_ = true;
        } catch (const FileError& error) {
            logger().warning("Could not keep a partial download: ", error.what());
        }
    }

    // Flushes, sets the final permissions and puts the file in place.
    void install()
    {
        if (replacement_) {
            replacement_->commit();
            installed_ = true;
            return;
        }
        struct stat existing { };
        // The partial file was created with mode 0600, so it takes the permission bits of the file
        // it replaces (a mode of 0100755 masked with 07777 gives 0755), or 0644 when there is
        // none.
        const mode_t mode = ::stat(destination_.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
        // The data is flushed before the rename, so that after a crash the destination's name does
        // not point at contents that never reached the disk.
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)
            throw FileError(path_, "Could not finish writing the file (" + systemReason(errno) + ")");
        ::close(fd_);
        // Keeps the destructor from closing this number again, since another thread may have been
        // given it for a new file.
        fd_ = -1;
        if (::rename(path_.c_str(), destination_.c_str()) != 0)
            throw FileError(destination_, "Could not put the downloaded file in place (" + systemReason(errno) + ")");
        installed_ = true;
        ::unlink(partialRecordPath(destination_).c_str());
    }

private:
    // Opens the one partial file of this destination, continuing it when
    // its record names the same URL. False when another download holds it.
    bool openPartial(const std::string& url)
    {
        const fs::path partial = partialPath(destination_);
        // Opened without O_TRUNC: the bytes already there must survive until the lock is held and
        // the record has been read.
        const int fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw FileError(partial, "Could not open the partial download (" + systemReason(errno) + ")");
        // The lock belongs to this open call, so it also keeps apart two downloads within one
        // process. LOCK_NB makes a held lock an immediate refusal rather than a wait.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        fd_ = fd;
        path_ = partial;
        resumable_ = true;
        struct stat info { };
        const int64_t size = ::fstat(fd, &info) == 0 ? info.st_size : 0;
        // A missing or damaged record, another key or an empty file all leave validator_ empty,
        // which means starting from zero.
        try {
            const Json record = parseJson(readFile(partialRecordPath(destination_)));
            if (size > 0 && record.value("url", "") == url)
                validator_ = record.value("validator", "");
        } catch (const std::exception&) {
        }
        if (validator_.empty()) {
            if (::ftruncate(fd, 0) != 0) {
                // close may change errno, so it is saved first. The descriptor is closed by hand
                // because the destructor does not run when the constructor throws.
                const int error = errno;
                ::close(fd);
                throw FileError(partial, "Could not empty the partial download (" + systemReason(error) + ")");
            }
        } else {
            // Writing goes on after the existing bytes, so the file position must match the offset
            // that download puts in the Range header.
            resumeOffset_ = size;
            ::lseek(fd, 0, SEEK_END);
        }
        return true;
    }

    void discard()
    {
        if (!resumable_)
            return; // the replacement file goes by itself
        ::unlink(path_.c_str());
        ::unlink(partialRecordPath(destination_).c_str());
    }

    fs::path destination_;
    std::optional<ReplacementFile> replacement_;
    fs::path path_;
    int fd_ = -1;
    bool resumable_ = false;
    bool installed_ = false;
    bool kept_ = false;
    int64_t resumeOffset_ = 0;
    std::string validator_;
};

} // namespace

// What one call hands to perform and gets back besides the response.
struct HttpClient::Exchange {
    std::shared_ptr<CurlTransfer> transfer = std::make_shared<CurlTransfer>();
    HttpHeaders extraHeaders; // sent, but not shown to the hook
    // Not owned: it points into the caller's DownloadOptions, which outlive the call to perform.
    const std::function<void(const DownloadProgress&)>* progress = nullptr;
    fs::path file; // for write failures
};

HttpClient::HttpClient()
    : HttpClient(Configuration{})
{
}

HttpClient::HttpClient(Configuration configuration)
    : configuration_(std::move(configuration))
    , id_(nextClientId++)
{
}

std::shared_ptr<HttpClient> HttpClient::shared()
{
    static const auto client = std::make_shared<HttpClient>();
    return client;
}

std::shared_ptr<RequestHook> HttpClient::setRequestHook(std::shared_ptr<RequestHook> hook)
{
    std::lock_guard lock(hookMutex);
    // The swap hands the previous hook back, so a caller can restore it later, and no hook is
    // destroyed while the mutex is held.
    std::swap(installedHook, hook);
    return hook;
}

std::shared_ptr<RequestHook> HttpClient::requestHook()
{
    std::lock_guard lock(hookMutex);
    return installedHook;
}

HttpResponse HttpClient::send(const HttpRequest& request) const
{
    Exchange exchange;
    return perform(request, exchange);
}

HttpResponse HttpClient::perform(const HttpRequest& request, Exchange& exchange) const
{
    // A request that is already cancelled, or has a bad URL, method or header, throws here before
    // the hook hears of it.
    checkCancellation();
    const Url url = validatedUrl(request);

    // Fetched once, so willSend and didFinish reach the same hook even if another is installed
    // meanwhile.
    const auto hook = requestHook();
    if (hook) {
        // A refused request is still reported to didFinish, and nothing has been sent. An
        // exception from willSend itself passes straight to the caller.
        const RequestDecision decision = hook->willSend(request);
        if (!decision.allowed) {
            logger().info("Refused ", request.method, " ", loggable(url));
            callHookAfterwards(hook, request, {.result = RequestOutcome::Result::refused});
            throw HttpError(HttpError::Kind::refused, decision.message);
        }
    }

    CurlTransfer& transfer = *exchange.transfer;
    CURL* handle = transfer.handle();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // Without this curl may use signals for its timeouts, which does not suit a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    // Following stops with tooManyRedirects when a 21st redirect arrives.
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);

    // curl keeps only the pointer given as CURLOPT_POSTFIELDS, so the body is copied into the
    // transfer, which lives as long as the engine needs it.
    transfer.requestBody = request.body;
    if (request.method == "HEAD") {
        // Naming HEAD as a custom method instead would leave curl waiting for a body that never
        // comes.
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        // Set even for an empty body: with no fields given, curl would ask its read callback for
        // the data.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, transfer.requestBody.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.requestBody.size()));
    } else if (request.method != "GET" || !request.body.empty()) {
        // Setting POSTFIELDS alone would turn the request into a POST; the custom method keeps
        // PUT, DELETE or a GET with a body under its own name.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, transfer.requestBody.data());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.requestBody.size()));
        }
    }

    auto addHeader = [&](const HttpHeader& field) {
        // "Name;" is curl's way of sending a field with an empty value.
        transfer.requestHeaders = appended(transfer.requestHeaders, field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
    };
    for (const auto& field : request.headers)
        addHeader(field);
    for (const auto& field : exchange.extraHeaders)
        addHeader(field);
    // "Name:" keeps curl from adding a field of its own: no 100-continue
    // round trip, and no form content type the caller did not ask for.
    if (!request.headers.contains("Expect"))
        transfer.requestHeaders = appended(transfer.requestHeaders, "Expect:");
    if (!request.headers.contains("Content-Type"))
        transfer.requestHeaders = appended(transfer.requestHeaders, "Content-Type:");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, transfer.requestHeaders);
    if (!request.headers.contains("User-Agent"))
        curl_easy_setopt(handle, CURLOPT_USERAGENT, configuration_.userAgent.c_str());

    // The same value limits connecting and idle time, while only totalTimeout, when set, bounds
    // the whole transfer. Running out of any of them ends as timedOut.
    transfer.idleTimeout = request.timeout;
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeout.count()));
    if (request.totalTimeout)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(request.totalTimeout->count()));

    // An empty proxy turns off curl's reading of the proxy variables.
    const auto& proxy = url.scheme == "https" ? configuration_.httpsProxy : configuration_.httpProxy;
    const std::string proxyAddress = proxy
        ? "http://" + (proxy->host.find(':') != std::string::npos ? "[" + proxy->host + "]" : proxy->host) + ":" + std::to_string(proxy->port)
        : std::string();
    curl_easy_setopt(handle, CURLOPT_PROXY, proxyAddress.c_str());

    const auto overrides = ConnectionOverrides::snapshot();
    for (const auto& entry : overrides.connectTo)
        transfer.connectTo = appended(transfer.connectTo, entry);
    if (transfer.connectTo)
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, transfer.connectTo);
    if (!overrides.extraCertificates.empty()) {
        // The blob stands in for the whole bundle, so the usual authorities are joined with the
        // extra ones; the extra ones alone would make ordinary servers fail verification.
        transfer.caBundle = (request.certificateBundle ? certificatesIn(*request.certificateBundle) : systemCertificates())
            + overrides.extraCertificates;
        // With NOCOPY curl reads caBundle in place, so that string must not change while the
        // transfer lives. The blob struct itself may be a local, because curl copies it.
        curl_blob blob{transfer.caBundle.data(), transfer.caBundle.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    } else if (request.certificateBundle) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.certificateBundle->c_str());
    }
    // Checks the actual address at connection time, so a route whose target is not loopback is
    // refused too.
    if (overrides.loopbackOnly)
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openLoopbackSocket);

    transfer.hostKey = url.host + ":" + std::to_string(url.port);
    transfer.clientId = id_;
    // A configured limit of 0 or less becomes 1, and one above the engine's maximum is cut to that
    // maximum.
    transfer.clientHostLimit = std::clamp(configuration_.maxConnectionsPerHost, 1, CurlEngine::maxPerHost);

    // Run it; the requesting thread waits, delivering progress as it comes.
    const auto shared = exchange.transfer;
    CurlEngine::shared().submit(shared);
    std::exception_ptr callbackError;
    {
        // Registered after submit, so a cancellation never names a transfer the engine has not
        // been given. The lock is declared later and thus released first, so unregistering happens
        // without the mutex held.
        auto registration = currentCancellationToken().onCancel([shared] { CurlEngine::shared().cancel(shared); });
        std::unique_lock lock(transfer.mutex);
        bool deliver = exchange.progress != nullptr;
        while (true) {
            transfer.changed.wait(lock, [&] { return transfer.finished || (deliver && transfer.progressPending); });
            // Progress is looked at before finished: a report still pending when the transfer ends
            // is delivered, and the next pass leaves the loop.
            if (!(deliver && transfer.progressPending))
                break;
            const DownloadProgress report{transfer.progressBytes, transfer.progressTotal};
            // Cleared before unlocking, so a report that arrives during the callback sets it
            // again. Several arriving in that time merge into the newest. The mutex is free
            // meanwhile, so a slow callback does not hold it.
            transfer.progressPending = false;
            lock.unlock();
            try {
                (*exchange.progress)(report);
            } catch (...) {
                // The exception is held back until the transfer has finished, because the engine
                // may still be using the transfer and its file descriptor. Delivery stops and the
                // loop then waits only for the end.
                callbackError = std::current_exception();
                deliver = false;
                CurlEngine::shared().cancel(shared);
            }
            lock.lock();
        }
    }
    transfer.settleFileBody();

    HttpResponse response;
    long status = 0;
    long redirects = 0;
    char* effectiveUrl = nullptr;
    curl_off_t uploaded = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
    curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    response.status = int(status != 0 ? status : transfer.status);
    response.headers = transfer.headers;
    response.body = std::move(transfer.body);
    // Left empty when no answer came, so a caller does not take the requested address for one that
    // replied.
    response.url = response.status != 0 && effectiveUrl ? effectiveUrl : "";
    response.redirectCount = int(redirects);
    response.bytesWritten = transfer.bodyToFile ? transfer.fileBytes : 0;

    // Once an answer came, the whole body went out (a redirect's follow-up
    // request may carry none, which is what curl's count then shows).
    const int64_t sent = response.status != 0 ? int64_t(request.body.size()) : std::max(int64_t(uploaded), transfer.lastUploaded);
    RequestOutcome outcome{.status = response.status, .bytesSent = sent, .finalUrl = response.url};
    // An error from the progress callback counts as a cancellation for the hook, but the caller
    // gets the callback's own exception. It wins even if the transfer completed in the meantime.
    const bool cancelled = transfer.end == CurlTransfer::End::cancelled || callbackError;
    if (cancelled) {
        outcome.result = RequestOutcome::Result::cancelled;
        callHookAfterwards(hook, request, outcome);
        logger().debug("Cancelled ", request.method, " ", loggable(url));
        if (callbackError)
            std::rethrow_exception(callbackError);
        throw CancellationError();
    }
    // Any complete answer is returned, 404 and 500 included; judging the status is up to the
    // caller.
    if (transfer.end == CurlTransfer::End::completed) {
        callHookAfterwards(hook, request, outcome);
        logger().debug(request.method, " ", loggable(url), " -> ", response.status);
        return response;
    }

    outcome.result = RequestOutcome::Result::failed;
    // Checked before curl's result, which would describe a failed write only in general terms. The
    // caller gets a FileError naming the destination.
    if (transfer.writeFailure) {
        outcome.error = "Could not write the file (" + *transfer.writeFailure + ")";
        callHookAfterwards(hook, request, outcome);
        throw FileError(exchange.file, outcome.error);
    }
    HttpError error(HttpError::Kind::other, "");
    if (transfer.rangeFailure) {
        error = HttpError(HttpError::Kind::other, *transfer.rangeFailure);
    } else if (transfer.end == CurlTransfer::End::idleTimeout) {
        error = HttpError(HttpError::Kind::timedOut, "");
    } else {
        const auto kind = kindOf(transfer.result);
        std::string message(HttpError::defaultMessage(kind));
        // Uses the transfer's specific text when there is one, otherwise curl's general
        // description of the code.
        const std::string detail = transfer.errorDetail[0] ? transfer.errorDetail : curl_easy_strerror(transfer.result);
        error = HttpError(kind, message + " (" + detail + ")");
    }
    outcome.error = error.what();
    callHookAfterwards(hook, request, outcome);
    logger().info(request.method, " ", loggable(url), " failed: ", error.what());
    throw error;
}

HttpResponse HttpClient::download(const HttpRequest& request, const fs::path& destination, const DownloadOptions& options) const
{
    checkCancellation();
    // Checked before ReceivingFile is made, so a bad request creates no folder and leaves an
    // existing partial file untouched. The result is not needed, as perform parses the URL again.
    validatedUrl(request);
    // With a key of its own, a download can be continued although its URL has changed since the
    // last attempt; otherwise the URL must be the same.
    const std::string& resumeKey = options.resumeKey.empty() ? request.url : options.resumeKey;
    ReceivingFile file(destination, options.resumable, resumeKey);

    Exchange exchange;
    exchange.file = destination;
    exchange.transfer->fileDescriptor = file.descriptor();
    exchange.transfer->resumeOffset = file.resumeOffset();
    if (file.resumeOffset() > 0) {
        // With 1000 bytes on disk this asks for bytes=1000-. If-Range makes the server send the
        // whole file instead when its validator no longer matches, so two versions are not joined.
        exchange.extraHeaders.set("Range", "bytes=" + std::to_string(file.resumeOffset()) + "-");
        exchange.extraHeaders.set("If-Range", file.validator());
    }
    if (options.progress)
        exchange.progress = &options.progress;

    HttpResponse response;
    try {
        response = perform(request, exchange);
    } catch (...) {
        // Covers cancellation and a hook's refusal as well as network errors: each can leave a
        // partial file that the next call continues.
        file.keepAfterFailure(*exchange.transfer, resumeKey);
        throw;
    }
    if (!response.isSuccess()) {
        // The error body went to memory; a partial file is as it was, unless
        // the server says its range cannot be continued.
        if (response.status != 416)
            file.keepAfterFailure(*exchange.transfer, resumeKey);
        // The destination is not touched by an error answer. After a 416 nothing was marked as
        // kept, so the partial file is deleted on return and the next attempt starts from zero.
        return response;
    }
    // Runs on the file while it still has its temporary name. If it throws, the file is neither
    // installed nor kept, so rejected contents are not resumed later.
    if (options.validate)
        options.validate(file.path(), response);
    file.install();
    return response;
}

// Removes both the bytes and their record. The results of unlink are ignored, so having nothing to
// discard is no error.
void HttpClient::discardPartialDownload(const fs::path& destination)
{
    ::unlink(ReceivingFile::partialPath(destination).c_str());
    ::unlink(ReceivingFile::partialRecordPath(destination).c_str());
}

} // namespace platform
