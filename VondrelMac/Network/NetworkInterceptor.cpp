/*
 * Sits between the HTTP client and the activity log: a hook decides before each request whether it
 * may go, and reports afterwards how it ended. Both hook calls ask shouldIntercept first, so a
 * request exempt from refusal is exempt from logging too. The offline flag, the store and the
 * registration mark live in one process-wide object behind a mutex. Records travel to the store as
 * queued calls, so a request does not wait for the log. Requests reach the hook only after
 * registerInterceptor, and records are kept only while a store is set.
 */
#include "VondrelMac/Network/NetworkInterceptor.h"

#include "Platform/Net/HttpClient.h"
#include "Platform/Net/Url.h"

#include <QMetaObject>

#include <functional>
#include <mutex>

namespace vondrel {

namespace {

struct Shared {
    // Guards the three fields below; it is not recursive, so no function here may call another
    // that locks it while holding it.
    std::mutex lock;
    bool offline = false;
    // Weak, so that the process-wide object does not keep the store alive after its owners let go.
    std::weak_ptr<NetworkActivityStore> store;
    bool registered = false;
};

Shared& shared()
{
    // Built at first use, which C++ makes safe when several threads arrive together.
    static Shared value;
    return value;
}

// Hands one record to the store on the store's thread; the store may be gone
// by then (or already), and then nothing is recorded.
void post(std::function<void(NetworkActivityStore&)> write)
{
    const auto store = NetworkInterceptor::activityStore();
    if (!store)
        return;
    // The closure holds a weak pointer, so a queued record does not prolong the store's life; the
    // lock inside the closure keeps the store alive just for the write.
    QMetaObject::invokeMethod(
        store.get(),
        [weak = std::weak_ptr<NetworkActivityStore>(store), write = std::move(write)] {
            if (const auto alive = weak.lock())
                write(*alive);
        },
        Qt::QueuedConnection);
}

// The interceptor as the HTTP client's request hook: requests to the
// loopback interface always pass (the local model server lives there) and
// are never logged; every other request is refused while offline mode is on.
class InterceptorHook final : public platform::RequestHook {
public:
    platform::RequestDecision willSend(const platform::HttpRequest& request) override
    {
        // The flag is read anew for each request, so a switch of offline mode applies from the
        // next one on, not to transfers already let through.
        if (!NetworkInterceptor::shouldIntercept(request.url) || !NetworkInterceptor::isOfflineMode())
            return platform::RequestDecision::allow();
        return platform::RequestDecision::refuse(std::string(NetworkInterceptor::offlineMessage));
    }

    void didFinish(const platform::HttpRequest& request, const platform::RequestOutcome& outcome) override
    {
        using Result = platform::RequestOutcome::Result;
        if (outcome.result == Result::cancelled || !NetworkInterceptor::shouldIntercept(request.url))
            return;
        const auto url = platform::Url::parse(request.url);
        if (!url)
            return;
        std::string host = url->hostAsWritten;
        std::string path = url->decodedPath;
        // An empty method is logged as GET.
        std::string method = request.method.empty() ? "GET" : request.method;
        // Nothing left the machine, so the record has no body, 0 bytes and status 0. Its category
        // is fixed as blocked instead of being looked up by host.
        if (outcome.result == Result::refused) {
            post([host = std::move(host), path = std::move(path), method = std::move(method)](NetworkActivityStore& store) {
                store.record(host, path, method, NetworkCategory::blocked, std::nullopt, 0, 0,
                    NetworkInterceptor::notSentNote(NetworkCategory::blocked));
            });
            return;
        }
        // Redirects are followed inside the transfer: where it ended counts too.
        std::string finalHost;
        // Hosts are compared in their parsed form but logged as written. The field stays empty
        // when the transfer ended on the host it started from, or when the final address does not
        // parse.
        if (const auto final = platform::Url::parse(outcome.finalUrl); final && final->host != url->host)
            finalHost = final->hostAsWritten;
        std::string failure = outcome.result == Result::failed ? outcome.error : std::string();
        // The strings and the body are captured by value, since the closure runs later, when the
        // request and outcome may be gone.
        post([host = std::move(host), path = std::move(path), method = std::move(method), body = request.body,
                 status = outcome.status, finalHost = std::move(finalHost),
                 failure = std::move(failure)](NetworkActivityStore& store) {
            // Looked up inside the posted closure, so the store's endpoint list is read on the
            // store's own thread.
            const NetworkCategory category = store.endpoints().category(host);
            store.record(host, path, method, category, std::string_view(body), int64_t(body.size()), status,
                NetworkInterceptor::notSentNote(category), finalHost, failure);
        });
    }
};

} // namespace

std::string_view NetworkInterceptor::notSentNote(NetworkCategory category)
{
    // There is no default case, so a compiler that checks switches can point out a category added
    // without a note. The texts are literals, and the returned view stays valid.
    switch (category) {
    case NetworkCategory::modelDownload: return "Downloading model weights or binary. No user data transmitted.";
    case NetworkCategory::aiInference: return "Transcript excerpt sent for AI processing. No raw audio transmitted.";
    case NetworkCategory::icloudSync:
    case NetworkCategory::cloudkitSync: return "iCloud/CloudKit sync metadata.";
    case NetworkCategory::updateCheck: return "Checking for app updates. No user data transmitted.";
    case NetworkCategory::blocked: return "Request blocked by offline mode.";
    case NetworkCategory::anomaly: return "Unexpected destination \u2014 review host and path for details.";
    }
    return {};
}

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
    // Hands out a shared pointer, so the store cannot vanish while the caller uses it; null once
    // it is gone.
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
        // The mark is tested and set under one lock, so of two threads calling together just one
        // installs the hook. The block ends before the client is called, which keeps the lock from
        // being held during that call.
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
