#pragma once

#include "VondrelCore/Network/NetworkActivityStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace vondrel {

// The request interceptor: the HTTP client's request hook, with its
// process-wide offline flag (guarded by one lock and read for every request
// it considers) and the (weakly held) network activity store it logs into.
// While offline it refuses every request that leaves the machine and logs it
// once as blocked; otherwise it logs each request that completed or failed.
// A cancelled request leaves no record. Records are posted to the store's
// (GUI) thread, never waited for; the order they arrive in is the chain's.
class NetworkInterceptor {
public:
    static constexpr std::string_view offlineMessage = "Vondrel is in offline mode. All network requests are blocked.";

    static bool isOfflineMode();
    static void setOfflineMode(bool offline);

    static std::shared_ptr<NetworkActivityStore> activityStore();
    static void setActivityStore(const std::shared_ptr<NetworkActivityStore>& store);

    // Whether a request to this URL is the interceptor's: every one with a
    // host except those to the loopback interface.
    static bool shouldIntercept(const std::string& url);

    // What a logged request of this category did not carry.
    static std::string_view notSentNote(NetworkCategory category);

    // Installs the interceptor as the HTTP client's request hook; once per process.
    static void registerInterceptor();
    static bool isRegistered();
};

} // namespace vondrel
