/*
 * Serves repositories held in memory over a local HTTP server, with switchable faults. The
 * constructor registers three routes, whose handlers run on the server's threads while a test
 * changes the contents from its own. One mutex guards the repositories, custom listings, held
 * files and redirect target; the fault statuses and the HTML switch are atomics read without it.
 * The listing functions lock the mutex themselves, so they must be called without it held.
 */
#include "Platform/Hub/Testing/LoopbackHub.h"

#include "Platform/Crypto/Sha256.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/Json.h"

#include <algorithm>
#include <chrono>

namespace platform::testsupport {

namespace fs = std::filesystem;

LoopbackHub::LoopbackHub(LoopbackServer::Options options)
    : server(std::move(options))
{
    // Answers the request itself and returns true when a listing fault is set; a status other than
    // 200 wins over the HTML page. The routes capture this lambda by copy, since the local one is
    // gone once the constructor returns.
    const auto listingFault = [this](httplib::Response& response) {
        if (listingStatus_ != 200) {
            response.status = listingStatus_;
            return true;
        }
        if (listingHtml_) {
            response.set_content("\n  <!DOCTYPE HTML><html><body>Too many requests</body></html>", "text/html");
            return true;
        }
        return false;
    };
    server.get("/api/models/([^/]+/[^/]+)/revision/([^/]+)", [this, listingFault](const httplib::Request& request, httplib::Response& response) {
        if (listingFault(response))
            return;
        const std::string body = revisionListing(request.matches[1]);
        // A known repository without files still yields a JSON body, so an empty text can only
        // mean an unknown one. The revision in the address is matched but not looked at: any
        // revision gets the same files.
        if (body.empty())
            response.status = 404;
        else
            response.set_content(body, "application/json");
    });
    server.get(R"(/api/models/([^/]+/[^/]+)/tree/([^/]+)(?:/(.*))?)", [this, listingFault](const httplib::Request& request, httplib::Response& response) {
        // The folder group is optional in the pattern; when it takes no part in the match it reads
        // as an empty text, which means the repository's root.
        if (!listingFault(response))
            response.set_content(treeListing(request.matches[1], request.matches[3]), "application/json");
    });
    server.get("/([^/]+/[^/]+)/resolve/([^/]+)/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
        // The order of the checks decides which fault shows: a status comes before a hold, a hold
        // before a redirect, and a redirect before the lookup, so even a file the hub lacks is
        // redirected.
        if (fileStatus_ != 200) {
            response.status = fileStatus_;
            return;
        }
        std::unique_lock lock(mutex_);
        const std::pair<std::string, std::string> file{request.matches[1], request.matches[3]};
        while (held_.contains(file)) {
            // The mutex is let go while waiting; otherwise releaseFile could not take it and the
            // hold would never end. The loop looks at the set again about every 20 ms.
            lock.unlock();
            // Until released or the hub goes, so that tearing it down never waits on this.
            if (server.stopping().waitFor(std::chrono::milliseconds(20))) {
                response.status = 503;
                return;
            }
            lock.lock();
        }
        if (!redirectBase_.empty()) {
            response.status = 302;
            response.set_header("Location", redirectBase_ + request.path);
            return;
        }
        const auto repo = repos_.find(request.matches[1]);
        if (repo != repos_.end())
            for (const auto& file : repo->second)
                if (file.path == request.matches[3]) {
                    // The body is copied into the response under the lock, so a later change to
                    // the file does not touch an answer already made.
                    response.set_content(file.content, "application/octet-stream");
                    return;
                }
        response.status = 404;
    });
}

void LoopbackHub::add(const std::string& repo, const std::string& path, std::string content, std::optional<std::string> fileId)
{
    // Computed before the content is moved away below. Within one run, equal contents get equal
    // ids.
    std::string id = fileId ? std::move(*fileId) : std::to_string(std::hash<std::string>{}(content));
    std::lock_guard lock(mutex_);
    auto& files = repos_[repo];
    const auto known = std::find_if(files.begin(), files.end(), [&](const File& file) { return file.path == path; });
    // Replacing keeps the file's position and its large mark, so listAsLarge need not be called
    // again after new content.
    if (known != files.end())
        *known = {path, std::move(content), std::move(id), known->large};
    else
        files.push_back({path, std::move(content), std::move(id)});
}

void LoopbackHub::listAsLarge(const std::string& repo, const std::string& path)
{
    std::lock_guard lock(mutex_);
    for (auto& file : repos_[repo])
        if (file.path == path)
            file.large = true;
}

void LoopbackHub::addFolder(const std::string& repo, const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    // Directory iteration has no specified order; sorting makes the listing the same on each run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        const std::string relative = fs::relative(path, folder).generic_string();
        add(repo, prefix.empty() ? relative : prefix + "/" + relative, readFile(path));
    }
}

void LoopbackHub::remove(const std::string& repo, const std::string& pathPrefix)
{
    std::lock_guard lock(mutex_);
    // The prefix is plain text, not a folder name: "a" also removes "ab.txt". The repository
    // itself stays known after its last file goes, and its revision listing is then an empty list,
    // not a 404.
    std::erase_if(repos_[repo], [&](const File& file) { return file.path.starts_with(pathPrefix); });
}

void LoopbackHub::setListing(const std::string& repo, const std::string& folder, std::string json)
{
    std::lock_guard lock(mutex_);
    // Keyed by the folder exactly as it appears in the request, with an empty text for the root.
    listings_[{repo, folder}] = std::move(json);
}

void LoopbackHub::redirectFilesTo(std::string otherBase)
{
    std::lock_guard lock(mutex_);
    redirectBase_ = std::move(otherBase);
}

void LoopbackHub::holdFile(const std::string& repo, const std::string& path)
{
    std::lock_guard lock(mutex_);
    held_.emplace(repo, path);
}

void LoopbackHub::releaseFile(const std::string& repo, const std::string& path)
{
    std::lock_guard lock(mutex_);
    // Erasing is enough to wake a held request, which finds the entry gone at its next look.
    held_.erase({repo, path});
}

std::shared_ptr<const HubClient> LoopbackHub::client(const fs::path& downloadBase) const
{
    return std::make_shared<const HubClient>(HubClient::Options{.downloadBase = downloadBase, .endpoint = server.baseUrl()});
}

size_t LoopbackHub::requestsFor(const std::string& needle) const
{
    // Counts requests as received, whatever the answer was, so refused and redirected ones are
    // included.
    const auto all = server.requests();
    return size_t(std::count_if(all.begin(), all.end(), [&](const RecordedRequest& request) { return request.path.find(needle) != std::string::npos; }));
}

size_t LoopbackHub::fileRequests(const std::string& repo, const std::string& path) const
{
    const std::string wanted = "/" + repo + "/resolve/main/" + path;
    const auto all = server.requests();
    return size_t(std::count_if(all.begin(), all.end(), [&](const RecordedRequest& request) { return request.path == wanted; }));
}

// Empty for a repository the hub does not hold (answered with 404).
std::string LoopbackHub::revisionListing(const std::string& repo) const
{
    std::lock_guard lock(mutex_);
    const auto files = repos_.find(repo);
    if (files == repos_.end())
        return {};
    Json siblings = Json::array();
    for (const auto& file : files->second) {
        Json sibling = {{"rfilename", file.path}, {"size", file.content.size()}, {"blobId", file.id}};
        // The hash is taken from the actual content, so a download checked against it matches.
        if (file.large)
            sibling["lfs"] = {{"sha256", sha256Hex(file.content)}, {"size", file.content.size()}};
        siblings.push_back(std::move(sibling));
    }
    return writeJson({{"id", repo}, {"sha", "abc123"}, {"siblings", siblings}});
}

// The folder's files and sub-folders, each sub-folder where its first file is
// listed; an empty list for a repository the hub does not hold.
std::string LoopbackHub::treeListing(const std::string& repo, const std::string& folder) const
{
    std::lock_guard lock(mutex_);
    // Looked up before the repository, so a custom listing is served even for one that was never
    // added.
    if (const auto own = listings_.find({repo, folder}); own != listings_.end())
        return own->second;
    Json entries = Json::array();
    const auto files = repos_.find(repo);
    if (files == repos_.end())
        return entries.dump();
    // The added slash keeps folder "a" from matching files under "ab/".
    const std::string prefix = folder.empty() ? "" : folder + "/";
    std::set<std::string> folders;
    for (const auto& file : files->second) {
        if (!file.path.starts_with(prefix))
            continue;
        const std::string rest = file.path.substr(prefix.size());
        const auto slash = rest.find('/');
        // With folder "a", the file "a/b/c.txt" leaves "b/c.txt", which has a slash, so "a/b" is
        // listed as a directory. The set's insert succeeds once per name, so further files below
        // "a/b" add nothing.
        if (slash == std::string::npos)
            entries.push_back({{"type", "file"}, {"path", file.path}, {"size", file.content.size()}});
        else if (folders.insert(prefix + rest.substr(0, slash)).second)
            entries.push_back({{"type", "directory"}, {"path", prefix + rest.substr(0, slash)}});
    }
    return entries.dump();
}

} // namespace platform::testsupport
