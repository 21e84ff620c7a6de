#include "VondrelMac/Network/NetworkInterceptor.h"

#include "Platform/Net/HttpClient.h"
#include "Platform/Net/Url.h"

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

// The interceptor as the HTTP client's request hook: requests to the
// loopback interface always pass (the local model server lives there); every
// other request is refused while offline mode is on.
class InterceptorHook final : public platform::RequestHook {
public:
    platform::RequestDecision willSend(const platform::HttpRequest& request) override
    {
        if (!NetworkInterceptor::shouldIntercept(request.url) || !NetworkInterceptor::isOfflineMode())
            return platform::RequestDecision::allow();
        return platform::RequestDecision::refuse("Offline mode is active: the request was not sent.");
    }
    void didFinish(const platform::HttpRequest&, const platform::RequestOutcome&) override {}
};

} // namespace

bool NetworkInterceptor::shouldIntercept(const std::string& url)
{
    const auto parsed = platform::Url::parse(url);
    if (!parsed || parsed->host.empty())
        return false;
    return parsed->host != "localhost" && parsed->host != "127.0.0.1" && parsed->host != "::1";
}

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
    {
        std::lock_guard guard(shared().lock);
        if (shared().registered)
            return;
        shared().registered = true;
    }
    platform::HttpClient::setRequestHook(std::make_shared<InterceptorHook>());
}

bool NetworkInterceptor::isRegistered()
{
    std::lock_guard guard(shared().lock);
    return shared().registered;
}

} // namespace vondrel
