#pragma once

#include "Platform/Net/Testing/LoopbackServer.h"

#include <map>
#include <mutex>
#include <string>

namespace quarlek::testsupport {

inline const std::string kModelRepo = "veskarlabs/quarlek-coreml";

// The Hub's listing and file endpoints on the real host name, for any
// repositories the test fills; every request is recorded.
class LoopbackModelHub {
public:
    LoopbackModelHub();

    void add(const std::string& repo, const std::string& path, std::string content = "x");
    // A model folder of kModelRepo: the three stages in the runtime's layout.
    void addModel(const std::string& folder);
    // Requests whose path contains `needle`.
    size_t requestsFor(const std::string& needle) const;

    platform::LoopbackServer server{{.security = platform::LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}}};

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::string>> repos_; // id → path → content, listed in path order
};

} // namespace quarlek::testsupport
