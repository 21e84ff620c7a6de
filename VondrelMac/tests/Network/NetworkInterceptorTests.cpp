#include "Platform/Net/HttpClient.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "VondrelMac/Network/NetworkInterceptor.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(NetworkInterceptor, OfflineModeRefusesRequestsThatLeaveTheMachineOnly)
{
    platform::LoopbackServer server;
    server.get("/ping", [](const httplib::Request&, httplib::Response& response) { response.set_content("pong", "text/plain"); });
    server.routeHost("updates.vondrel.invalid", server.port());
    NetworkInterceptor::registerInterceptor();
    NetworkInterceptor::registerInterceptor();
    ASSERT_TRUE(NetworkInterceptor::isRegistered());
    auto client = platform::HttpClient::shared();
    const std::string remote = "http://updates.vondrel.invalid:" + std::to_string(server.port()) + "/ping";

    NetworkInterceptor::setOfflineMode(false);
    EXPECT_EQ(client->send(platform::HttpRequest::get(remote)).body, "pong");

    NetworkInterceptor::setOfflineMode(true);
    try {
        client->send(platform::HttpRequest::get(remote));
        ADD_FAILURE() << "a remote request went out while offline";
    } catch (const platform::HttpError& error) {
        EXPECT_EQ(error.kind(), platform::HttpError::Kind::refused);
    }
    EXPECT_EQ(client->send(platform::HttpRequest::get(server.url("/ping"))).body, "pong")
        << "the loopback interface (the local model server) stays reachable";
    EXPECT_EQ(server.requestCount(), 2u);
    NetworkInterceptor::setOfflineMode(false);

    EXPECT_FALSE(NetworkInterceptor::shouldIntercept("http://localhost:8847/health"));
    EXPECT_FALSE(NetworkInterceptor::shouldIntercept("http://[::1]:8847/health"));
    EXPECT_FALSE(NetworkInterceptor::shouldIntercept("not a url"));
    EXPECT_TRUE(NetworkInterceptor::shouldIntercept("https://api.anthropic.com/v1/messages"));
}
