#pragma once

#include "VondrelCore/Network/NetworkActivityStore.h"

#include <memory>
#include <string>

namespace vondrel {

// The request interceptor: the HTTP client's request hook, with its
// process-wide offline flag (guarded by one lock and read for every request
// it considers) and the (weakly held) network activity store it logs into.
// While offline it refuses every request that leaves the machine; logging
// requests arrives with the network-log subsystem.
class NetworkInterceptor {
public:
    static bool isOfflineMode();
    static void setOfflineMode(bool offline);

    static std::shared_ptr<NetworkActivityStore> activityStore();
    static void setActivityStore(const std::shared_ptr<NetworkActivityStore>& store);

    // Whether a request to this URL is the interceptor's: every one with a
    // host except those to the loopback interface.
    static bool shouldIntercept(const std::string& url);

    // Installs the interceptor as the HTTP client's request hook; once per process.
    static void registerInterceptor();
    static bool isRegistered();
};

} // namespace vondrel
