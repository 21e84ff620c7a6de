#pragma once

#include "Platform/Hub/HubClient.h"
#include "Platform/Net/Testing/LoopbackServer.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform::testsupport {

// Model repositories on a loopback Hub: the revision listing
// (/api/models/<owner>/<repo>/revision/<rev>) and files
// (/<owner>/<repo>/resolve/<rev>/<path>) of what the test adds, every request
// recorded. With the server's options set to tls and "huggingface.co" it
// stands in for the real Hub, so code using the default endpoint reaches it.
class LoopbackHub {
public:
    explicit LoopbackHub(LoopbackServer::Options options = {});

    void add(const std::string& repo, const std::string& path, std::string content = "x");
    // Every regular file directly in `folder`, at its file name.
    void addFolder(const std::string& repo, const std::filesystem::path& folder);

    // A client of this hub copying into `downloadBase`.
    std::shared_ptr<const HubClient> client(const std::filesystem::path& downloadBase) const;

    size_t requestCount() const { return server.requestCount(); }
    // Requests whose path contains `needle`.
    size_t requestsFor(const std::string& needle) const;

    // Off: every request gets 404, as for a repository that is not there.
    std::atomic<bool> serving{true};
    LoopbackServer server;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::string>> repos_; // id → path → content, listed in path order
};

} // namespace platform::testsupport
