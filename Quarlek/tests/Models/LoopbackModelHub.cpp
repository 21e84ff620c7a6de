/*
 * Serves an in-memory set of repositories through two HTTP routes, one listing a repository's
 * files and one returning a file's content. Tests fill the map through add and addModel, then
 * count what was asked with requestsFor. The map is shared between test code and request handlers,
 * so both sides take the mutex.
 */
#include "LoopbackModelHub.h"

#include "Platform/Values/Json.h"

namespace quarlek::testsupport {

LoopbackModelHub::LoopbackModelHub()
{
    // The revision is matched but never read, so any revision gets the same listing.
    server.get("/api/models/([^/]+/[^/]+)/revision/([^/]+)", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        const auto repo = repos_.find(request.matches[1]);
        if (repo == repos_.end()) {
            response.status = 404;
            return;
        }
        platform::Json siblings = platform::Json::array();
        for (const auto& [path, content] : repo->second)
            siblings.push_back({{"rfilename", path}, {"size", content.size()},
                {"blobId", std::to_string(std::hash<std::string>{}(content))}});
        response.set_content(platform::writeJson({{"id", repo->first}, {"sha", "abc123"}, {"siblings", siblings}}),
            "application/json");
    });
    // The last group takes slashes, so a nested path such as TextDecoder.mlmodelc/model.pt arrives
    // whole as the map key.
    server.get("/([^/]+/[^/]+)/resolve/([^/]+)/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        const auto repo = repos_.find(request.matches[1]);
        if (repo != repos_.end())
            if (const auto file = repo->second.find(request.matches[3]); file != repo->second.end()) {
                response.set_content(file->second, "application/octet-stream");
                return;
            }
        response.status = 404;
    });
}

void LoopbackModelHub::add(const std::string& repo, const std::string& path, std::string content)
{
    std::lock_guard lock(mutex_);
    repos_[repo][path] = std::move(content);
}

void LoopbackModelHub::addModel(const std::string& folder)
{
    // add takes the lock for each file; holding it here as well would lock the non-recursive mutex
    // twice on one thread.
    for (const char* stage : {"MelSpectrogram", "AudioEncoder", "TextDecoder"})
        for (const char* file : {"model.pt", "coremldata.bin"})
            add(kModelRepo, folder + "/" + stage + ".mlmodelc/" + file, folder + stage + file);
}

size_t LoopbackModelHub::requestsFor(const std::string& needle) const
{
    size_t count = 0;
    for (const auto& request : server.requests())
        count += request.path.find(needle) != std::string::npos;
    return count;
}

} // namespace quarlek::testsupport
