#pragma once

#include "Platform/Hub/HubClient.h"
#include "Platform/Net/Testing/LoopbackServer.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::testsupport {

// Model repositories on a loopback Hub, for the tests of every module that
// fetches models: revision listings (/api/models/<owner>/<repo>/revision/<rev>),
// tree listings (/api/models/<owner>/<repo>/tree/<rev>[/<folder>]) and files
// (/<owner>/<repo>/resolve/<rev>/<path>) of what the test adds, listed in the
// order added, every request recorded. With the server's options set to tls
// and "huggingface.co" it stands in for the real Hub, so code using the
// default endpoint reaches it. Faults on demand: a status for listings or
// files (404, 429, 503, ...), an HTML page for listings, a tree listing of
// one's own for a folder, file requests redirected to another server, and
// files whose answer never comes.
class LoopbackHub {
public:
    explicit LoopbackHub(LoopbackServer::Options options = {});

    // `repo` is "<owner>/<repo>"; `path` is inside the repository. `fileId`
    // is the blob id the revision listing gives (by default one made from
    // the content). Adding a path again replaces it where it is listed.
    void add(const std::string& repo, const std::string& path, std::string content = "x",
        std::optional<std::string> fileId = std::nullopt);
    // The file at `path` is listed as a large one: its size and sha256 under
    // "lfs", as the Hub lists files kept apart from the repository.
    void listAsLarge(const std::string& repo, const std::string& path);
    // Every regular file below `folder` at its relative path, under `prefix`
    // when one is given, added in path order.
    void addFolder(const std::string& repo, const std::filesystem::path& folder, const std::string& prefix = {});
    // The repository's files whose path starts with `pathPrefix` ("" for all).
    void remove(const std::string& repo, const std::string& pathPrefix = {});

    // A status other than 200 answers every listing, or every file request.
    void setListingStatus(int status) { listingStatus_ = status; }
    void setFileStatus(int status) { fileStatus_ = status; }
    // Listings answer with an HTML page, as a busy Hub does.
    void setListingHtml(bool html) { listingHtml_ = html; }
    // The JSON body served as one folder's tree listing instead of the real one.
    void setListing(const std::string& repo, const std::string& folder, std::string json);
    // File requests get a 302 to the same path on `otherBase`.
    void redirectFilesTo(std::string otherBase);
    // Requests for this file are taken and not answered until the file is
    // released (then they are served as usual) or the hub goes.
    void holdFile(const std::string& repo, const std::string& path);
    void releaseFile(const std::string& repo, const std::string& path);

    std::string baseUrl() const { return server.baseUrl(); }
    // A client of this hub copying into `downloadBase`.
    std::shared_ptr<const HubClient> client(const std::filesystem::path& downloadBase) const;

    size_t requestCount() const { return server.requestCount(); }
    std::vector<RecordedRequest> requests(size_t first = 0) const { return server.requests(first); }
    // Requests whose path contains `needle`.
    size_t requestsFor(const std::string& needle) const;
    // Requests for one file of the repository at revision main.
    size_t fileRequests(const std::string& repo, const std::string& path) const;

private:
    struct File {
        std::string path;
        std::string content;
        std::string id;
        bool large = false;
    };

    std::string revisionListing(const std::string& repo) const;
    std::string treeListing(const std::string& repo, const std::string& folder) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<File>> repos_; // id → files in listing order
    std::map<std::pair<std::string, std::string>, std::string> listings_;
    std::string redirectBase_;
    std::set<std::pair<std::string, std::string>> held_;
    std::atomic<int> listingStatus_{200};
    std::atomic<int> fileStatus_{200};
    std::atomic<bool> listingHtml_{false};

public:
    // Declared last, so it goes first: its handlers, still running on its
    // threads until it stops, read the members above.
    LoopbackServer server;
};

} // namespace platform::testsupport
