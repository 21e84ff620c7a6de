/*
 * Checks over HTTP that a held file keeps its request waiting and arrives whole after release. The
 * fetch runs on its own thread, leaving this one free to watch the hub.
 */
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Net/HttpClient.h"

#include <gtest/gtest.h>

#include <future>

namespace platform {
namespace {

TEST(LoopbackHub, AHeldFileIsServedOnceReleased)
{
    testsupport::LoopbackHub hub;
    hub.add("owner/repo", "weights.bin", "the weights");
    hub.holdFile("owner/repo", "weights.bin");
    const auto url = hub.baseUrl() + "/owner/repo/resolve/main/weights.bin";
    auto fetch = std::async(std::launch::async, [&] { return HttpClient().send(HttpRequest::get(url)); });
    // The request is taken but not answered while the file is held.
    while (hub.fileRequests("owner/repo", "weights.bin") == 0)
        std::this_thread::yield();
    // A timeout is the wanted result.
    EXPECT_EQ(fetch.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // Release has to precede get(), which blocks until the response is in.
    hub.releaseFile("owner/repo", "weights.bin");
    const auto response = fetch.get();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "the weights");
}

} // namespace
} // namespace platform
