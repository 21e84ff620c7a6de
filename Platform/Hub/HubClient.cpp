/*
 * Talks to a Hub server over HTTP and keeps local copies of its repositories. A listing goes from
 * fetch() through a status check and JSON parsing to a check of its paths; getFilenames() and
 * snapshot() both start from modelInfo(). request() builds each hop's request and decides from
 * that hop's URL whether the token goes along. snapshot() compares each wanted file with a small
 * JSON record kept under the download base and fetches those that do not match. A client's methods
 * leave its members unchanged, while the token source is shared by the whole process behind a
 * mutex.
 */
#include "Platform/Hub/HubClient.h"

#include "Platform/Files/SetAside.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Files/SetAside.h"
#include "Platform/Files/Folders.h"
#include "Platform/Hub/Glob.h"
#include "Platform/Hub/HubError.h"
#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"
#include "Platform/Net/Url.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace fs = std::filesystem;

namespace {

const Logger& logger()
{
    static const Logger value(logSubsystem, "HubClient");
    return value;
}

// Keeps empty parts, so that callers can refuse them: "a//b" gives "a", "" and "b", "a/" ends in
// an empty part, and an empty path gives one empty part. The views point into the caller's text
// and must not outlive it.
std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

// "name" or "organisation/name" of letters, digits, ".", "-" and "_".
bool isValidRepoId(std::string_view id)
{
    const auto parts = components(id);
    if (parts.size() > 2)
        return false;
    for (auto part : parts) {
        // Names made only of dots would change the folder the identifier is later joined into; the
        // empty part also catches an empty identifier and a stray slash.
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
            if (!allowed)
                return false;
        }
    }
    return true;
}

bool matchesAny(const std::vector<std::string>& globs, const std::string& path)
{
    if (globs.empty())
        return true;
    for (const auto& glob : globs)
        if (matchesGlob(glob, path))
            return true;
    return false;
}

// What identifies a file's content in the listing, when anything does.
std::optional<std::string> fingerprint(const HubSibling& sibling)
{
    // The first value present wins, and its prefix keeps the kinds apart, so a size can never
    // equal a digest in a stored record. If a later listing offers a different kind for the same
    // file, the prints differ and the file is downloaded again.
    if (sibling.blobId)
        return "blob:" + *sibling.blobId;
    if (sibling.lfsSha256)
        return "sha256:" + *sibling.lfsSha256;
    if (sibling.size)
        return "size:" + std::to_string(*sibling.size);
    return std::nullopt;
}

// Turns an unsuccessful answer into a HubError that carries the status and body. An empty path
// means the repository itself was asked for, and the message then names only that.
void requireUsableStatus(const HttpResponse& response, const HubRepo& repo, const std::string& path)
{
    if (response.isSuccess())
        return;
    const std::string subject = path.empty() ? repo.id : path + " in " + repo.id;
    switch (response.status) {
    case 401:
    case 403:
        throw HubError(HubError::Kind::authorizationRequired, "Access to " + repo.id + " on the Hub needs a valid access token.", response.status,
            response.body);
    case 404:
        throw HubError(HubError::Kind::notFound, subject + " was not found on the Hub.", response.status, response.body);
    case 429:
        throw HubError(HubError::Kind::rateLimited, "The Hub is limiting requests; try again later.", response.status, response.body);
    default:
        throw HubError(HubError::Kind::unexpectedStatus,
            "The Hub answered with status " + std::to_string(response.status) + " for " + subject + ".", response.status, response.body);
    }
}

void requireSafePath(const HubRepo& repo, const std::string& path)
{
    if (!isSafeRepoPath(path))
        throw HubError(HubError::Kind::unsafeFilePath, "The Hub listed a file of " + repo.id + " at an unsafe path: \"" + path + "\".", 0, path);
}

bool isLoopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

constexpr int maxRedirects = 10;

// Where a redirect answer sends the request next, if anywhere.
std::optional<std::string> redirectTarget(const HttpResponse& response, const std::string& from)
{
    if (response.status != 301 && response.status != 302 && response.status != 303 && response.status != 307 && response.status != 308)
        return std::nullopt;
    const auto location = response.headers.value("Location");
    if (!location || location->empty())
        return std::nullopt;
    // A Location that parses as a full URL is used as it stands, whatever its host; whether the
    // token may follow is decided when that hop's request is made.
    if (Url::parse(*location))
        return *location;
    const auto origin = Url::parse(from);
    // Besides full URLs only a path from the root is followed. For anything else no target is
    // given, and the redirect answer itself goes back to the caller as the final one.
    if (!origin || location->front() != '/')
        return std::nullopt;
    const bool ipv6 = origin->host.find(':') != std::string::npos;
    return origin->scheme + "://" + (ipv6 ? "[" + origin->host + "]" : origin->host) + ":" + std::to_string(origin->port) + *location;
}

// Performs one hop after another, each hop's request made afresh for its URL.
template <typename MakeRequest, typename Perform>
HttpResponse followingRedirects(std::string url, const MakeRequest& makeRequest, const Perform& perform)
{
    // Hop 0 is the original request, so with a limit of 10 at most eleven requests are made. The
    // answer to the last is returned even if it redirects again.
    for (int hop = 0;; ++hop) {
        HttpResponse response = perform(makeRequest(url));
        const auto next = redirectTarget(response, url);
        if (!next || hop >= maxRedirects)
            return response;
        url = *next;
    }
}

} // namespace

bool isSafeRepoPath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        return false;
    // Splitting first means that only whole components are judged: "a..b" passes, while "a/../b"
    // and "a/" are refused.
    for (auto part : components(path))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

HubClient::HubClient()
    : HubClient(Options{})
{
}

// Explicit options win over the environment, which wins over the built-in defaults. The listing
// timeout may fall back on timeout_, so timeout_ must stay declared before listingTimeout_ in the
// class, since members are initialised in that order. hubEndpoint_ comes from the environment even
// when another endpoint is given, which is what keeps the token from going to that other endpoint.
HubClient::HubClient(Options options)
    : downloadBase_(options.downloadBase ? *options.downloadBase : defaultDownloadBase())
    , token_(options.anonymous                         ? std::nullopt
              : options.token && !options.token->empty() ? options.token
                                                         : accessToken())
    , endpoint_(options.endpoint.empty() ? HubEnvironment::endpoint() : std::move(options.endpoint))
    , hubEndpoint_(HubEnvironment::endpoint())
    , useBackgroundSession_(options.useBackgroundSession)
    , http_(options.http ? std::move(options.http) : HttpClient::shared())
    , timeout_(options.timeout.value_or(HubEnvironment::downloadTimeout().value_or(std::chrono::seconds(60))))
    , totalTimeout_(options.totalTimeout)
    , listingTimeout_(options.listingTimeout ? *options.listingTimeout
              : options.timeout              ? *options.timeout
                                             : HubEnvironment::metadataTimeout().value_or(timeout_))
    , certificateBundle_(options.certificateBundle ? std::move(options.certificateBundle) : HubEnvironment::certificateBundle())
{
    while (!endpoint_.empty() && endpoint_.back() == '/')
        endpoint_.pop_back();
}

std::optional<std::string> HubClient::tokenFromEnvironment()
{
    // A variable that is set but empty ends the search. accessToken() then turns to the token
    // source, not to the next variable.
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
        if (const char* value = std::getenv(name))
            return std::string(value);
    return std::nullopt;
}

namespace {

struct TokenSourceHolder {
    std::mutex mutex;
    HubClient::TokenSource source;
    std::string place;
};

TokenSourceHolder& tokenSourceHolder()
{
    // Built on first use, so a source can be set even while other static objects are still being
    // initialised.
    static TokenSourceHolder holder;
    return holder;
}

} // namespace

void HubClient::setTokenSource(TokenSource source, std::string place)
{
    auto& holder = tokenSourceHolder();
    std::lock_guard lock(holder.mutex);
    holder.source = std::move(source);
    holder.place = std::move(place);
}

std::string HubClient::tokenPlace()
{
    auto& holder = tokenSourceHolder();
    std::lock_guard lock(holder.mutex);
    return holder.place.empty() ? std::string("the secret store") : holder.place;
}

std::optional<std::string> HubClient::accessToken()
{
    if (auto token = tokenFromEnvironment(); token && !token->empty())
        return token;
    TokenSource source;
    {
        auto& holder = tokenSourceHolder();
        std::lock_guard lock(holder.mutex);
        // The function is copied under the lock, so a setTokenSource() call on another thread
        // cannot replace it while it runs.
        source = holder.source;
    }
    // Asked outside the lock: a secret store may take its time.
    auto token = source ? source() : std::nullopt;
    if (!token || token->empty())
        return std::nullopt;
    return token;
}

fs::path HubClient::defaultDownloadBase()
{
    return cachesDirectory() / "Vondrel" / "huggingface";
}

fs::path HubClient::localRepoLocation(const HubRepo& repo) const
{
    // Validation comes before the join because the identifier becomes part of the path: "org/name"
    // adds two folders below the one for its kind, and ".." can never climb out.
    if (!isValidRepoId(repo.id))
        throw HubError(HubError::Kind::invalidRepositoryId, "\"" + repo.id + "\" is not a valid repository name.");
    return downloadBase_ / repo.kindFolder() / repo.id;
}

// Records live in a ".metadata" tree beside the repository folders, not inside them, so they do
// not mix with the downloaded files.
fs::path HubClient::metadataPath(const HubRepo& repo, const std::string& path) const
{
    // "<name>.json" beside where the file's name would be; a name too long
    // for the suffix gets its record named after a hash of it.
    const fs::path file = downloadBase_ / ".metadata" / repo.kindFolder() / repo.id / path;
    const std::string name = file.filename().string();
    constexpr size_t longestName = 255;
    // The 5 is the length of ".json": a name of 250 bytes still fits in 255, while one of 251 gets
    // the hashed form.
    if (name.size() + 5 <= longestName)
        return file.parent_path() / (name + ".json");
    return file.parent_path() / (".vondrel-record-" + sha256Hex(name) + ".json");
}

// Host and port must both equal those of the environment's Hub endpoint, and a URL that does not
// parse gets no token. Plain http passes only for a loopback host, so a local test server can
// receive the token while an unencrypted remote one cannot.
bool HubClient::mayCarryToken(const std::string& url) const
{
    const auto target = Url::parse(url);
    const auto hub = Url::parse(hubEndpoint_);
    if (!target || !hub || target->host != hub->host || target->port != hub->port)
        return false;
    return target->scheme == "https" || isLoopback(target->host);
}

HttpRequest HubClient::request(std::string url, std::chrono::milliseconds timeout) const
{
    HttpRequest request = HttpRequest::get(std::move(url));
    request.timeout = timeout;
    request.totalTimeout = totalTimeout_;
    request.certificateBundle = certificateBundle_;
    // With the HTTP client's own redirects off, each new URL comes back through here and the token
    // question is asked again. Left on, the header set for the first host might travel to the
    // next.
    request.followRedirects = false;
    if (token_ && mayCarryToken(request.url))
        request.headers.set("Authorization", "Bearer " + *token_);
    return request;
}

HttpResponse HubClient::fetch(const std::string& url) const
{
    // Each hop gets a new request with the listing timeout; download() does the same with the one
    // for files.
    return followingRedirects(url, [this](const std::string& hop) { return request(hop, listingTimeout_); },
        [this](const HttpRequest& hop) { return http_->send(hop); });
}

HttpResponse HubClient::download(const std::string& url, const fs::path& destination, const DownloadOptions& options) const
{
    // A kept partial file belongs to the file asked for, not to the hop
    // that last sent part of it.
    DownloadOptions hopOptions = options;
    if (hopOptions.resumeKey.empty())
        hopOptions.resumeKey = url;
    return followingRedirects(url, [this](const std::string& hop) { return request(hop, timeout_); },
        [&](const HttpRequest& hop) { return http_->download(hop, destination, hopOptions); });
}

std::string HubClient::fileUrl(const HubRepo& repo, const std::string& path, const std::string& revision) const
{
    return repo.fileUrl(endpoint_, percentEncodePath(path), percentEncode(revision));
}

HubModelInfo HubClient::modelInfo(const HubRepo& repo, const std::string& revision) const
{
    localRepoLocation(repo); // refuses an unusable identifier before anything is sent
    const std::string url = repo.apiUrl(endpoint_) + "/revision/" + percentEncode(revision) + "?blobs=true";
    logger().debug("Listing ", repo.description(), " at ", revision);
    const HttpResponse response = fetch(url);
    requireUsableStatus(response, repo, "");

    HubModelInfo info;
    try {
        info = HubModelInfo::fromJson(response.json());
    } catch (const JsonError& error) {
        throw HubError(HubError::Kind::invalidResponse, "The Hub's listing of " + repo.id + " could not be read: " + error.what(), 0, response.body);
    }
    // One unsafe path rejects the whole listing, so callers never get a partly usable one.
    for (const auto& sibling : info.siblings)
        requireSafePath(repo, sibling.path);
    return info;
}

std::vector<HubTreeEntry> HubClient::listTree(const HubRepo& repo, const std::string& folder, const std::string& revision) const
{
    localRepoLocation(repo); // refuses an unusable identifier before anything is sent
    std::string url = repo.apiUrl(endpoint_) + "/tree/" + percentEncode(revision);
    // An empty folder adds nothing after the revision, which asks for the root.
    if (!folder.empty())
        url.append("/").append(percentEncodePath(folder));
    logger().debug("Listing ", folder.empty() ? "the root" : folder, " of ", repo.description(), " at ", revision);
    const HttpResponse response = fetch(url);
    requireUsableStatus(response, repo, folder);

    std::vector<HubTreeEntry> entries;
    try {
        entries = HubTreeEntry::listFromJson(response.json());
    } catch (const JsonError& error) {
        throw HubError(HubError::Kind::invalidResponse,
            "The Hub's listing of " + (folder.empty() ? repo.id : folder + " in " + repo.id) + " could not be read: " + error.what(),
            0, response.body);
    }
    for (const auto& entry : entries)
        requireSafePath(repo, entry.path);
    return entries;
}

std::vector<std::string> HubClient::getFilenames(const HubRepo& repo, const std::string& revision, const std::vector<std::string>& globs) const
{
    std::vector<std::string> names;
    // The loop's reference to the siblings member keeps the temporary returned by modelInfo()
    // alive until the loop ends.
    for (const auto& sibling : modelInfo(repo, revision).siblings)
        if (matchesAny(globs, sibling.path))
            names.push_back(sibling.path);
    return names;
}

fs::path HubClient::snapshot(const HubRepo& repo, const std::string& revision, const std::vector<std::string>& globs,
    const ProgressHandler& progress) const
{
    // Must outlive the plan below, whose entries point at the siblings inside it.
    const HubModelInfo info = modelInfo(repo, revision);
    const fs::path folder = localRepoLocation(repo);

    struct Planned {
        const HubSibling* sibling;
        fs::path destination;
    };
    std::vector<Planned> files;
    for (const auto& sibling : info.siblings) {
        if (!matchesAny(globs, sibling.path))
            continue;
        // Checked once more on the joined path: it must stay inside.
        const fs::path destination = (folder / sibling.path).lexically_normal();
        // For a listed "a/b.bin" this is "a/b.bin" again; a leading ".." would mean that the
        // joined path left the folder. The whole plan is checked before anything is downloaded.
        const fs::path inside = destination.lexically_relative(folder);
        if (inside.empty() || *inside.begin() == "..")
            throw HubError(HubError::Kind::unsafeFilePath, "The Hub listed a file of " + repo.id + " at an unsafe path: \"" + sibling.path + "\".", 0,
                sibling.path);
        files.push_back({&sibling, destination});
    }

    // Holds only finished files; bytes of the one in flight are added to a copy in report(), so
    // they are never counted twice.
    HubProgress state;
    state.totalFiles = int64_t(files.size());
    bool allSizesKnown = true;
    for (const auto& file : files) {
        if (file.sibling->size)
            state.totalBytes += *file.sibling->size;
        else
            allSizesKnown = false;
    }
    auto report = [&](int64_t currentBytes) {
        if (!progress)
            return;
        HubProgress shown = state;
        shown.completedBytes += currentBytes;
        // With sizes of 100 and 300, the first file done and 60 bytes of the second received, the
        // fraction is 160 / 400 = 0.4. If one size is unknown, files are counted instead, so one
        // of four done gives 0.25 and the value moves only when a file finishes. An empty plan
        // reports 1.0.
        if (allSizesKnown && state.totalBytes > 0)
            shown.fractionCompleted = std::min(1.0, double(shown.completedBytes) / double(state.totalBytes));
        else
            shown.fractionCompleted = state.totalFiles > 0 ? double(state.completedFiles) / double(state.totalFiles) : 1.0;
        progress(shown);
    };

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw FileError(folder, "Could not create the folder (" + ec.message() + ")");
    logger().debug("Snapshot of ", repo.description(), " at ", revision, ": ", files.size(), " files into ", folder.string());
    report(0);

    for (const auto& file : files) {
        // A cancelled snapshot stops between files here; those already finished and recorded are
        // recognised by the next call.
        checkCancellation();
        const HubSibling& sibling = *file.sibling;
        const auto print = fingerprint(sibling);
        const fs::path record = metadataPath(repo, sibling.path);

        // A file is kept when the record of its download names the same
        // content and the file still has the size it was written with. One
        // with no record was placed by hand (or by an older copy of the
        // program): it is kept and recorded when it has the listed size and,
        // where the listing gives one, the listed digest; otherwise it stays
        // until a fresh copy has arrived beside it, and then moves aside.
        bool upToDate = false;
        bool placedByHand = false;
        if (fs::is_regular_file(file.destination, ec)) {
            // This call sets or clears ec, so the checks of ec below are about whether the size
            // could be read.
            const auto size = fs::file_size(file.destination, ec);
            std::optional<Json> stored;
            // A missing record and one that cannot be parsed are treated alike: the file is then
            // judged against the listing itself.
            try {
                stored = parseJson(readFile(record));
            } catch (const std::exception&) {
            }
            if (stored) {
                // The default size of -1 matches no real file, so a record without a size never
                // counts as current.
                upToDate = print && !ec && stored->value("fingerprint", "") == *print && stored->value("size", int64_t(-1)) == int64_t(size);
            } else if (!ec && sibling.size && *sibling.size == int64_t(size)
                && (!sibling.lfsSha256 || sha256HexOfFile(file.destination) == *sibling.lfsSha256)) {
                upToDate = true;
                // Once recorded, the file takes the branch above next time and need not be hashed
                // again.
                if (print)
                    writeFileAtomically(record, writeJson(Json{{"commit", info.sha.value_or("")}, {"fingerprint", *print}, {"size", int64_t(size)}}));
                logger().info("Kept ", sibling.path, " of ", repo.id, " as it was placed: it is the listed file");
            } else {
                placedByHand = true;
            }
        }

        if (!upToDate) {
            state.currentFile = sibling.path;
            DownloadOptions options;
            options.progress = [&](const DownloadProgress& bytes) { report(bytes.bytesReceived); };
            // A large file cut short goes on from where it stopped next time.
            options.resumable = true;
            // For a hand-placed "model.bin" the data arrives as "model.bin.download", leaving the
            // original untouched while the transfer may still fail.
            fs::path fresh = file.destination;
            if (placedByHand)
                fresh += ".download";
            const HttpResponse response = download(fileUrl(repo, sibling.path, revision), fresh, options);
            // Must come before the renames, so that a refused download throws while the
            // hand-placed file is still where it was.
            requireUsableStatus(response, repo, sibling.path);
            if (placedByHand) {
                const fs::path aside = freeAsideName(file.destination, "replaced");
                // The old file has to leave first, since a rename onto its name would replace it.
                // If this step fails the second is skipped, and the placed file stays.
                fs::rename(file.destination, aside, ec);
                if (!ec)
                    fs::rename(fresh, file.destination, ec);
                if (ec) {
                    std::error_code ignored;
                    fs::remove(fresh, ignored);
                    throw FileError(file.destination, "Could not move the file placed there aside for the fresh copy (" + ec.message() + ")");
                }
                logger().warning("Moved ", file.destination.string(), ", which is not the listed file, aside to ", aside.string(),
                    "; the fresh copy took its place");
            }
            // Written only once the file is in place. If the program stops before this, an older
            // record does not match the new content's fingerprint, and a file with no record is
            // checked against the listing, so neither is taken as current unseen.
            if (print) {
                Json stored = Json::object();
                stored["commit"] = info.sha.value_or("");
                stored["fingerprint"] = *print;
                stored["size"] = response.bytesWritten;
                writeFileAtomically(record, writeJson(stored));
            }
            logger().debug("Downloaded ", sibling.path, " of ", repo.id);
        }
        // Cleared so that the report after a finished file names none as under way.
        state.currentFile.clear();
        state.completedFiles += 1;
        // Adds the listed size, also for files that were kept, so that the bytes reach the total
        // when all sizes are known.
        state.completedBytes += sibling.size.value_or(0);
        report(0);
    }
    return folder;
}

} // namespace platform
