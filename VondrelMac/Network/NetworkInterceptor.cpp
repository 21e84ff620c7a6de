#include "VondrelMac/Network/NetworkInterceptor.h"

#include <mutex>

namespace vondrel {

namespace {

struct Shared {
    std::mutex lock;
    bool offline = false;
    std::weak_ptr<NetworkActivityStore> store;
    bool registered = false;
};

Shared& shared()
{
    static Shared value;
    return value;
}

} // namespace

bool NetworkInterceptor::isOfflineMode()
{
    std::lock_guard guard(shared().lock);
    return shared().offline;
}

void NetworkInterceptor::setOfflineMode(bool offline)
{
    std::lock_guard guard(shared().lock);
    shared().offline = offline;
}

std::shared_ptr<NetworkActivityStore> NetworkInterceptor::activityStore()
{
    std::lock_guard guard(shared().lock);
    return shared().store.lock();
}

void NetworkInterceptor::setActivityStore(const std::shared_ptr<NetworkActivityStore>& store)
{
    std::lock_guard guard(shared().lock);
    shared().store = store;
}

void NetworkInterceptor::registerInterceptor()
{
    std::lock_guard guard(shared().lock);
    shared().registered = true;
}

bool NetworkInterceptor::isRegistered()
{
    std::lock_guard guard(shared().lock);
    return shared().registered;
}

} // namespace vondrel
