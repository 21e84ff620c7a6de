#pragma once

#include "Platform/Hub/HubEnvironment.h"
#include "Platform/Hub/HubModelInfo.h"
#include "Platform/Hub/HubProgress.h"
#include "Platform/Hub/HubRepo.h"
#include "Platform/Hub/HubTreeEntry.h"
#include "Platform/Net/HttpClient.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Listed paths come from the network: only plain relative paths pass (no
// leading "/", no empty, "." or ".." component, no backslash, no NUL).
bool isSafeRepoPath(std::string_view path);

// A client of the Hugging Face Hub: repository metadata, file listings and
// snapshot downloads into a local folder per repository,
// download base / "models" / repository id (datasets and spaces under
// "datasets" and "spaces"), each file at its repository path. A complete
// local copy needs no network; looking remotely is the caller's choice.
//
// Every request goes out one hop at a time: redirects are followed here, so
// the token reaches the endpoint's own host and port alone, and each hop
// passes the program's request hook (its network log and offline refusal).
//
// Every operation blocks, honours the current task's cancellation and throws
// HubError for answers it cannot use, HttpError when no answer comes,
// FileError when the local copy cannot be written.
class HubClient {
public:
    using ProgressHandler = std::function<void(const HubProgress&)>;

    struct Options {
        // Where repositories are copied to; defaultDownloadBase() when unset.
        std::optional<std::filesystem::path> downloadBase;
        // Sent as a bearer token to the Hub's own host and port (the public
        // Hub's, or HF_ENDPOINT's), over https or to a loopback address, and
        // nowhere else: not to an endpoint of another registry, nor onward to
        // a host a download is redirected to. Unset or empty: the program's
        // own (accessToken()), unless `anonymous`.
        std::optional<std::string> token;
        bool anonymous = false;
        // Empty: HF_ENDPOINT's address, else the public Hub.
        std::string endpoint;
        // Accepted for the callers' sake; downloads here always run in the
        // calling task.
        bool useBackgroundSession = false;
        std::shared_ptr<const HttpClient> http; // HttpClient::shared() when null
        // Each request fails when no byte moves for this long (unset:
        // HF_HUB_DOWNLOAD_TIMEOUT's, else a minute), and when set once the
        // whole exchange has taken this long.
        std::optional<std::chrono::milliseconds> timeout;
        std::optional<std::chrono::milliseconds> totalTimeout;
        // The same for listings and other metadata (unset: `timeout` when
        // that is set, else HF_HUB_ETAG_TIMEOUT's, else as files).
        std::optional<std::chrono::milliseconds> listingTimeout;
        // Authorities trusted instead of the system's (unset:
        // REQUESTS_CA_BUNDLE's or CURL_CA_BUNDLE's file, if any).
        std::optional<std::filesystem::path> certificateBundle;
    };

    HubClient();
    explicit HubClient(Options options);

    // The first of HF_TOKEN, HUGGING_FACE_HUB_TOKEN and
    // HUGGINGFACEHUB_API_TOKEN that the environment holds (an empty value
    // counts as held), read afresh each time.
    static std::optional<std::string> tokenFromEnvironment();

    // Where the program keeps a Hub token besides the environment (its
    // secret store), asked afresh each time; what it gives is neither logged
    // nor kept. `place` says where a user puts the token there ("the secret
    // store under service …, account …"); an empty source removes it.
    using TokenSource = std::function<std::optional<std::string>()>;
    static void setTokenSource(TokenSource source, std::string place = {});
    // The source's place, or "the secret store" when it named none.
    static std::string tokenPlace();
    // The token of every Hub download that is given none of its own: a
    // non-empty variable's (tokenFromEnvironment), else the source's
    // non-empty one.
    static std::optional<std::string> accessToken();
    static std::filesystem::path defaultDownloadBase();

    const std::filesystem::path& downloadBase() const { return downloadBase_; }
    const std::string& endpoint() const { return endpoint_; }
    bool hasToken() const { return token_.has_value(); }
    // Whether requests to the endpoint carry the token: it is the Hub's,
    // over https or on a loopback address.
    bool sendsToken() const { return token_ && mayCarryToken(endpoint_); }
    bool useBackgroundSession() const { return useBackgroundSession_; }

    // The repository's local folder (whether or not it exists yet). Throws
    // HubError for an identifier that cannot name a folder safely.
    std::filesystem::path localRepoLocation(const HubRepo& repo) const;

    // The repository's metadata and file list at a revision.
    HubModelInfo modelInfo(const HubRepo& repo, const std::string& revision = "main") const;

    // The repository's file paths at a revision that match any of the glob
    // patterns (all of them when there are none), in the Hub's order.
    std::vector<std::string> getFilenames(const HubRepo& repo, const std::string& revision = "main",
        const std::vector<std::string>& globs = {}) const;

    // Downloads the matching files into the repository's local folder and
    // returns that folder. Files already there from an earlier snapshot of
    // the same content are kept; each new file appears at once, complete.
    std::filesystem::path snapshot(const HubRepo& repo, const std::string& revision = "main",
        const std::vector<std::string>& globs = {}, const ProgressHandler& progress = {}) const;

    // The entries of one folder of the repository (its root when `folder` is
    // empty) at a revision, in the Hub's order; folders are not descended
    // into. Every listed path must be safe (HubError unsafeFilePath).
    std::vector<HubTreeEntry> listTree(const HubRepo& repo, const std::string& folder = {}, const std::string& revision = "main") const;

    // The URL of one file's content at a revision.
    std::string fileUrl(const HubRepo& repo, const std::string& path, const std::string& revision = "main") const;

    // One GET of a Hub URL (a listing's, timed as one), redirects followed (at most 10 hops; the last
    // answer is returned when they go on), the answer whatever its status.
    HttpResponse fetch(const std::string& url) const;
    // The same as a download into `destination` (see HttpClient::download:
    // only a successful final answer is put in place).
    HttpResponse download(const std::string& url, const std::filesystem::path& destination, const DownloadOptions& options = {}) const;

private:
    // One hop's request: the token only where it may go, redirects left to
    // the caller.
    HttpRequest request(std::string url, std::chrono::milliseconds timeout) const;
    bool mayCarryToken(const std::string& url) const;
    std::filesystem::path metadataPath(const HubRepo& repo, const std::string& path) const;

    std::filesystem::path downloadBase_;
    std::optional<std::string> token_;
    std::string endpoint_;
    // Where the token may go.
    std::string hubEndpoint_;
    bool useBackgroundSession_;
    std::shared_ptr<const HttpClient> http_;
    std::chrono::milliseconds timeout_;
    std::optional<std::chrono::milliseconds> totalTimeout_;
    std::chrono::milliseconds listingTimeout_;
    std::optional<std::filesystem::path> certificateBundle_;
};

} // namespace platform
