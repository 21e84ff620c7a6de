#pragma once

#include "Platform/Net/Testing/LoopbackServer.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace zerrant::testsupport {

// A model registry on loopback for the tests of every model family: repository
// files held in memory, served as tree listings
// (/api/models/<owner>/<repo>/tree/main[/<folder>]) and files
// (/<owner>/<repo>/resolve/main/<path>), with every request recorded. Faults
// on demand: a status for listings or files (429, 503, ...), an HTML page
// for listings, a listing of one's own for a folder, file requests
// redirected to a second server, and files whose answer never comes.
class FakeHub {
public:
    FakeHub();

    std::string baseUrl() const { return server_.baseUrl(); }
    platform::LoopbackServer& server() { return server_; }

    // repoId is "<owner>/<repo>"; path is inside the repository.
    void addFile(const std::string& repoId, const std::string& path, std::string content);
    // Every file below `folder`, under `prefix` in the repository.
    void addTree(const std::string& repoId, const std::filesystem::path& folder, const std::string& prefix);
    void removeFiles(const std::string& repoId, const std::string& pathPrefix);

    void setListingStatus(int status) { listingStatus_ = status; }
    void setFileStatus(int status) { fileStatus_ = status; }
    void setListingHtml(bool html) { listingHtml_ = html; }
    // The JSON body served for one folder's listing instead of the real one.
    void setListing(const std::string& repoId, const std::string& folder, std::string json);
    // Answers file requests with a 302 to the same path on `otherBase`.
    void redirectFilesTo(std::string otherBase);
    // Requests for this file are taken and never answered while the hub lives.
    void holdFile(const std::string& repoId, const std::string& path);

    size_t requestCount() const { return server_.requestCount(); }
    // File requests for one path of the repository.
    size_t fileRequests(const std::string& repoId, const std::string& path) const;
    std::vector<platform::RecordedRequest> requests() const { return server_.requests(); }

private:
    std::string listing(const std::string& repoId, const std::string& folder) const;

    platform::LoopbackServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::string>> files_; // repo → path → content
    std::map<std::pair<std::string, std::string>, std::string> listings_;
    std::string redirectBase_;
    std::set<std::pair<std::string, std::string>> held_;
    std::atomic<int> listingStatus_{200};
    std::atomic<int> fileStatus_{200};
    std::atomic<bool> listingHtml_{false};
};

} // namespace zerrant::testsupport
