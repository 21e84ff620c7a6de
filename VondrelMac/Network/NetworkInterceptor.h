#pragma once

#include "VondrelCore/Network/NetworkActivityStore.h"

#include <memory>

namespace vondrel {

// The request interceptor's process-wide state: the offline flag, read for
// every request it considers and guarded by one lock, and the (weakly held)
// network activity store it logs into. Blocking and logging requests arrive
// with the network-log subsystem, which installs the interceptor in the HTTP
// client at registration.
class NetworkInterceptor {
public:
    static bool isOfflineMode();
    static void setOfflineMode(bool offline);

    static std::shared_ptr<NetworkActivityStore> activityStore();
    static void setActivityStore(const std::shared_ptr<NetworkActivityStore>& store);

    // Registers the interceptor with the program's HTTP client; once per process.
    static void registerInterceptor();
    static bool isRegistered();
};

} // namespace vondrel
