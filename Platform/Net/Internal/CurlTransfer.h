#pragma once

#include "Platform/Net/HttpHeaders.h"

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace platform::detail {

// One libcurl transfer. The requesting thread sets it up, the engine thread
// runs it (every callback below runs there), and once `finished` is set the
// requesting thread owns it again and reads the results.
class CurlTransfer {
public:
    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return easy_; }

    // --- set up by the requester ---
    std::string requestBody; // kept alive for curl
    curl_slist* requestHeaders = nullptr;
    curl_slist* connectTo = nullptr;
    std::string caBundle; // kept alive for curl
    std::chrono::steady_clock::duration idleTimeout = std::chrono::seconds(60);
    // Connection limits: the host key is "host:port" of the URL.
    std::string hostKey;
    uint64_t clientId = 0;
    int clientHostLimit = 6;
    // A download writes a successful body to this descriptor; other bodies
    // (errors, redirects not followed) go to memory.
    int fileDescriptor = -1;
    int64_t resumeOffset = 0; // bytes already in the file
    size_t errorBodyLimit = 64 * 1024;

    // --- written on the engine thread while running ---
    std::chrono::steady_clock::time_point lastActivity;
    int64_t lastDownloaded = 0;
    int64_t lastUploaded = 0;

    // --- results, read by the requester once finished ---
    enum class End {
        completed,
        failed,
        cancelled,
        idleTimeout
    };
    int status = 0;          // of the last response seen
    HttpHeaders headers;     // of the last response seen
    std::string body;        // in-memory body
    bool bodyToFile = false; // the body went to the file
    int64_t fileBytes = 0;   // bytes in the file (resumed ones included)
    std::optional<std::string> writeFailure;
    std::optional<std::string> rangeFailure;
    char errorDetail[CURL_ERROR_SIZE] = {};

    // Shared between the threads.
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    End end = End::completed;
    CURLcode result = CURLE_OK;
    bool progressPending = false;
    int64_t progressBytes = 0;
    int64_t progressTotal = -1;

    void finish(End how, CURLcode code);

    // After the end: a successful response without any body bytes still
    // decides the file (a resumed file is then emptied, as the body is).
    void settleFileBody();

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded);

    void header(std::string_view line);
    size_t bodyBytes(const char* data, size_t size);
    bool startFileBody();
    void reportProgress();

    CURL* easy_ = nullptr;
    bool bodyStarted_ = false;
    int64_t expectedLength_ = -1;
};

} // namespace platform::detail
