#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Net/ConnectionOverrides.h"
#include "Platform/Net/HttpClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <string_view>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// One name whose lookup this test binary holds until the test lets it go (it
// then fails: nothing is ever looked up for real); every other name is
// answered by the system as usual.
constexpr std::string_view heldName = "held-lookup.test";

struct HeldLookup {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
};

HeldLookup& heldLookup()
{
    static HeldLookup held;
    return held;
}

} // namespace

// Takes the place of the C library's lookup for the whole test binary.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (node && heldName == node) {
        auto& held = heldLookup();
        std::unique_lock lock(held.mutex);
        held.started = true;
        held.changed.notify_all();
        held.changed.wait_for(lock, 60s, [&] { return held.released; });
        return EAI_NONAME;
    }
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto system = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return system(node, service, hints, result);
}

TEST(HttpCancellation, EndsARequestWhoseNameIsStillBeingLookedUp)
{
    // Loopback-only mode would keep the name from being looked up at all.
    struct Restore {
        bool loopbackOnly = ConnectionOverrides::snapshot().loopbackOnly;
        ~Restore()
        {
            auto& held = heldLookup();
            {
                std::lock_guard lock(held.mutex);
                held.released = true;
            }
            held.changed.notify_all();
            ConnectionOverrides::setLoopbackOnly(loopbackOnly);
        }
    } restore;
    {
        std::lock_guard lock(heldLookup().mutex);
        heldLookup().started = false;
        heldLookup().released = false;
    }
    ConnectionOverrides::setLoopbackOnly(false);

    Task task([] { HttpClient::shared()->send(HttpRequest::get("http://" + std::string(heldName) + "/")); });
    {
        auto& held = heldLookup();
        std::unique_lock lock(held.mutex);
        ASSERT_TRUE(held.changed.wait_for(lock, 30s, [&] { return held.started; })) << "the name was never looked up";
    }

    const auto cancelled = std::chrono::steady_clock::now();
    task.cancel();
    EXPECT_THROW(task.wait(), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 5s);
}
