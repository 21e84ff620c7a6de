#include "Platform/Hub/Testing/LoopbackHub.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Values/Json.h"

namespace platform::testsupport {

namespace fs = std::filesystem;

LoopbackHub::LoopbackHub(LoopbackServer::Options options)
    : server(std::move(options))
{
    server.get("/api/models/([^/]+/[^/]+)/revision/([^/]+)", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        const auto repo = repos_.find(request.matches[1]);
        if (!serving || repo == repos_.end()) {
            response.status = 404;
            return;
        }
        Json siblings = Json::array();
        for (const auto& [path, content] : repo->second)
            siblings.push_back({{"rfilename", path}, {"size", content.size()},
                {"blobId", std::to_string(std::hash<std::string>{}(content))}});
        response.set_content(writeJson({{"id", repo->first}, {"sha", "abc123"}, {"siblings", siblings}}), "application/json");
    });
    server.get("/([^/]+/[^/]+)/resolve/([^/]+)/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        const auto repo = repos_.find(request.matches[1]);
        if (serving && repo != repos_.end())
            if (const auto file = repo->second.find(request.matches[3]); file != repo->second.end()) {
                response.set_content(file->second, "application/octet-stream");
                return;
            }
        response.status = 404;
    });
}

void LoopbackHub::add(const std::string& repo, const std::string& path, std::string content)
{
    std::lock_guard lock(mutex_);
    repos_[repo][path] = std::move(content);
}

void LoopbackHub::addFolder(const std::string& repo, const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        add(repo, entry.path().filename().string(), readFile(entry.path()));
    }
}

std::shared_ptr<const HubClient> LoopbackHub::client(const fs::path& downloadBase) const
{
    return std::make_shared<const HubClient>(HubClient::Options{.downloadBase = downloadBase, .endpoint = server.baseUrl()});
}

size_t LoopbackHub::requestsFor(const std::string& needle) const
{
    size_t count = 0;
    for (const auto& request : server.requests())
        count += request.path.find(needle) != std::string::npos;
    return count;
}

} // namespace platform::testsupport
