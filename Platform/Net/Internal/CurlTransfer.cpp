/*
 * Connects one curl easy handle to the state that the requesting thread reads. The callbacks run
 * on the engine thread: header() keeps the latest response's status and fields, and the first body
 * bytes decide from that status whether the body goes to the file or to memory. Each callback
 * records activity, which the engine measures against the idle timeout. finish() and
 * reportProgress() publish under the transfer's mutex and notify `changed`. Failures in the file
 * path leave their reason in writeFailure or rangeFailure before curl is told to stop.
 */
#include "Platform/Net/Internal/CurlTransfer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unistd.h>

namespace platform::detail {

namespace {

std::string_view trimmedLine(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::optional<int64_t> parseInteger(std::string_view text)
{
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12a" and empty text both give nullopt.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

CurlTransfer::CurlTransfer()
    : easy_(curl_easy_init())
{
    // curl keeps this object's address here and in the callback data below, so the transfer must
    // not move while the handle exists.
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorDetail);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    // curl leaves the progress callback off by default; without this, onProgress() would not be
    // called.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    // Ending a transfer while its name is being looked up would otherwise
    // wait for the lookup (as long as the resolver takes) on the engine
    // thread, holding up the cancellation and every other transfer. The
    // lookup's thread is left to finish and clean up by itself.
    curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
}

CurlTransfer::~CurlTransfer()
{
    // The handle goes first because it may still refer to the lists freed after it.
    curl_easy_cleanup(easy_);
    curl_slist_free_all(requestHeaders);
    curl_slist_free_all(connectTo);
}

void CurlTransfer::finish(End how, CURLcode code)
{
    std::lock_guard lock(mutex);
    // The first ending wins: a later call changes neither the reason nor the result code that a
    // waiting thread may already have read.
    if (finished)
        return;
    finished = true;
    end = how;
    result = code;
    changed.notify_all();
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    transfer->lastActivity = std::chrono::steady_clock::now();
    transfer->header(std::string_view(data, size * count));
    // Returning any other count would make curl abort the transfer.
    return size * count;
}

void CurlTransfer::header(std::string_view line)
{
    if (line.starts_with("HTTP/")) {
        // A new response begins (after an informational one or a redirect):
        // only the last response's status and fields count.
        headers = {};
        expectedLength_ = -1;
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            // In "HTTP/1.1 206 Partial Content" the first space is at 8, so the three characters
            // from 9 give 206. An unreadable code becomes 0, which counts as no success.
            const auto code = parseInteger(trimmedLine(line.substr(space + 1, 3)));
            status = code ? static_cast<int>(*code) : 0;
        }
        return;
    }
    const size_t colon = line.find(':');
    // The empty line that closes the header block has no colon and ends here.
    if (colon == std::string_view::npos)
        return;
    const std::string_view name = trimmedLine(line.substr(0, colon));
    const std::string_view value = trimmedLine(line.substr(colon + 1));
    headers.add(std::string(name), std::string(value));
    if (equalsIgnoringCase(name, "Content-Length"))
        expectedLength_ = parseInteger(value).value_or(-1);
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    transfer->lastActivity = std::chrono::steady_clock::now();
    return transfer->bodyBytes(data, size * count);
}

size_t CurlTransfer::bodyBytes(const char* data, size_t size)
{
    if (!bodyStarted_) {
        bodyStarted_ = true;
        // Chosen once, at the first body bytes, when the status is known. An error page therefore
        // stays in memory and leaves the file's kept bytes alone.
        bodyToFile = fileDescriptor >= 0 && status >= 200 && status <= 299;
        // Returning 0 for a block that holds data makes curl end the transfer with a write error.
        if (bodyToFile && !startFileBody())
            return 0;
    }
    if (!bodyToFile) {
        const size_t limit = fileDescriptor >= 0 ? errorBodyLimit : std::string::npos;
        if (body.size() < limit)
            body.append(data, std::min(size, limit - body.size()));
        // Claims the full size even when bytes beyond the limit were dropped, so that a long error
        // body does not fail the transfer.
        return size;
    }
    size_t written = 0;
    // write() may accept only part of the block or be interrupted by a signal; the loop continues
    // from the first unwritten byte.
    while (written < size) {
        const ssize_t n = ::write(fileDescriptor, data + written, size - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeFailure = std::strerror(errno);
            return 0;
        }
        written += static_cast<size_t>(n);
    }
    fileBytes += static_cast<int64_t>(size);
    reportProgress();
    return size;
}

// Decides where a successful body goes in the file: after the resumed bytes
// for a partial response that continues them, from the start otherwise.
bool CurlTransfer::startFileBody()
{
    if (resumeOffset > 0 && status == 206) {
        // "bytes 1000-1999/2000": the part must start where the file ends.
        const auto range = headers.value("Content-Range").value_or("");
        const size_t dash = range.find('-');
        const size_t space = range.find(' ');
        // For "bytes 1000-1999/2000" the space is at 5 and the dash at 10, so the four characters
        // between them give 1000. A missing or malformed range counts as a mismatch.
        const auto start = (dash == std::string::npos || space == std::string::npos || space > dash)
            ? std::nullopt
            : parseInteger(std::string_view(range).substr(space + 1, dash - space - 1));
        if (!start || *start != resumeOffset) {
            rangeFailure = "The server resumed the download at the wrong place (" + range + ").";
            return false;
        }
        // The write position is not moved here, so the descriptor must already stand at the end of
        // the kept bytes.
        fileBytes = resumeOffset;
        return true;
    }
    // The server sent the whole body, so the kept bytes are discarded. Clearing the offset also
    // stops reportProgress() from counting them.
    resumeOffset = 0;
    fileBytes = 0;
    if (::ftruncate(fileDescriptor, 0) != 0 || ::lseek(fileDescriptor, 0, SEEK_SET) != 0) {
        writeFailure = std::strerror(errno);
        return false;
    }
    return true;
}

void CurlTransfer::settleFileBody()
{
    // Covers a successful response without any body bytes, for which onBody() never prepared the
    // file. Without this, bytes kept from an earlier attempt would remain as if they were the
    // content.
    if (bodyStarted_ || fileDescriptor < 0 || status < 200 || status > 299)
        return;
    bodyStarted_ = true;
    bodyToFile = startFileBody();
}

void CurlTransfer::reportProgress()
{
    std::lock_guard lock(mutex);
    // There is one slot, not a queue: a newer report overwrites one that has not been read yet.
    progressPending = true;
    progressBytes = fileBytes;
    // Content-Length of a partial response covers only the part sent: 1000 resumed bytes and a
    // length of 1000 give a total of 2000.
    progressTotal = expectedLength_ >= 0 ? resumeOffset + expectedLength_ : -1;
    changed.notify_all();
}

int CurlTransfer::onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    // curl calls this regularly even when nothing moves, so only a changed count is activity.
    // Uploaded bytes count too, which keeps a long upload from expiring before the response
    // begins.
    if (downloaded != transfer->lastDownloaded || uploaded != transfer->lastUploaded) {
        transfer->lastDownloaded = downloaded;
        transfer->lastUploaded = uploaded;
        transfer->lastActivity = std::chrono::steady_clock::now();
    }
    return 0;
}

} // namespace platform::detail
