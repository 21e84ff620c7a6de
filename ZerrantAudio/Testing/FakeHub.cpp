/*
 * Answers tree-listing and file requests from an in-memory map of repositories, through two routes
 * the constructor registers on the loopback server. Tests fill the map and switch faults on while
 * handlers run on the server's side, so the maps and the redirect base are guarded by one mutex,
 * while the status and HTML switches are atomics read without it. A forced status wins over the
 * other faults. Directory entries in a listing are derived from stored paths on each request,
 * since only files are stored.
 */
#include "ZerrantAudio/Testing/FakeHub.h"

#include "Platform/Values/Json.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace zerrant::testsupport {

namespace fs = std::filesystem;

FakeHub::FakeHub()
{
    // The folder group is optional: a request for plain ".../tree/main" leaves it unmatched, which
    // reads as an empty string and lists the repository root.
    server_.get(R"(/api/models/([^/]+/[^/]+)/tree/main(?:/(.*))?)", [this](const httplib::Request& request, httplib::Response& response) {
        if (listingStatus_ != 200) {
            response.status = listingStatus_;
            return;
        }
        if (listingHtml_) {
            response.set_content("\n  <!DOCTYPE HTML><html><body>Too many requests</body></html>", "text/html");
            return;
        }
        response.set_content(listing(request.matches[1], request.matches[2]), "application/json");
    });
    server_.get(R"(/([^/]+/[^/]+)/resolve/main/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
        if (fileStatus_ != 200) {
            response.status = fileStatus_;
            return;
        }
        std::string redirect;
        // Both answers are copied out under the lock and acted on after it is released. Waiting on
        // a held file with the mutex taken would block every other handler and setter that needs
        // it.
        bool held = false;
        {
            std::lock_guard lock(mutex_);
            redirect = redirectBase_;
            held = held_.contains({request.matches[1], request.matches[2]});
        }
        if (held) {
            // Until the hub goes, so that tearing it down never waits on this.
            server_.stopping().waitFor(std::chrono::minutes(2));
            response.status = 503;
            return;
        }
        if (!redirect.empty()) {
            response.status = 302;
            response.set_header("Location", redirect + request.path);
            return;
        }
        std::lock_guard lock(mutex_);
        const auto repo = files_.find(request.matches[1]);
        // For an unknown repository the iterator is only value-initialised. The next condition
        // tests the repository first, so that iterator is never compared.
        const auto file = repo == files_.end() ? decltype(repo->second.end()){} : repo->second.find(request.matches[2]);
        if (repo == files_.end() || file == repo->second.end()) {
            response.status = 404;
            return;
        }
        response.set_content(file->second, "application/octet-stream");
    });
}

void FakeHub::addFile(const std::string& repoId, const std::string& path, std::string content)
{
    std::lock_guard lock(mutex_);
    files_[repoId][path] = std::move(content);
}

void FakeHub::addTree(const std::string& repoId, const fs::path& folder, const std::string& prefix)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        const std::string relative = fs::relative(entry.path(), folder).generic_string();
        addFile(repoId, prefix.empty() ? relative : prefix + "/" + relative, content.str());
    }
}

void FakeHub::removeFiles(const std::string& repoId, const std::string& pathPrefix)
{
    std::lock_guard lock(mutex_);
    auto& repo = files_[repoId];
    // This is a plain string prefix, not a folder: "ANE" would also remove "ANE2/x", and an empty
    // prefix removes every file of the repository.
    std::erase_if(repo, [&](const auto& entry) { return entry.first.rfind(pathPrefix, 0) == 0; });
}

void FakeHub::setListing(const std::string& repoId, const std::string& folder, std::string json)
{
    std::lock_guard lock(mutex_);
    listings_[{repoId, folder}] = std::move(json);
}

void FakeHub::redirectFilesTo(std::string otherBase)
{
    std::lock_guard lock(mutex_);
    redirectBase_ = std::move(otherBase);
}

void FakeHub::holdFile(const std::string& repoId, const std::string& path)
{
    std::lock_guard lock(mutex_);
    held_.emplace(repoId, path);
}

size_t FakeHub::fileRequests(const std::string& repoId, const std::string& path) const
{
    size_t count = 0;
    for (const auto& request : server_.requests())
        if (request.path == "/" + repoId + "/resolve/main/" + path)
            ++count;
    return count;
}

std::string FakeHub::listing(const std::string& repoId, const std::string& folder) const
{
    // Takes the mutex itself, so a caller must not already hold it.
    std::lock_guard lock(mutex_);
    if (auto own = listings_.find({repoId, folder}); own != listings_.end())
        return own->second;
    platform::Json entries = platform::Json::array();
    std::set<std::string> folders;
    const auto repo = files_.find(repoId);
    if (repo == files_.end())
        return entries.dump();
    // The trailing slash keeps folder "ANE" from also listing files of "ANE2".
    const std::string prefix = folder.empty() ? "" : folder + "/";
    for (const auto& [path, content] : repo->second) {
        if (path.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = path.substr(prefix.size());
        const auto slash = rest.find('/');
        // One level is listed. At the root, "ANE/a.bin" and "ANE/b.bin" give a single directory
        // entry "ANE", because the set accepts the name once; under "ANE" both appear as files
        // with their full repository paths.
        if (slash == std::string::npos)
            entries.push_back({{"type", "file"}, {"path", path}, {"size", content.size()}});
        else if (folders.insert(prefix + rest.substr(0, slash)).second)
            entries.push_back({{"type", "directory"}, {"path", prefix + rest.substr(0, slash)}});
    }
    return entries.dump();
}

} // namespace zerrant::testsupport
