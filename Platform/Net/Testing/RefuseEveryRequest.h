#pragma once

#include "Platform/Net/RequestHook.h"

#include <atomic>

namespace platform::testsupport {

// A request hook that lets nothing out and counts what was asked: shows
// that a piece of work runs without the network.
struct RefuseEveryRequest : RequestHook {
    std::atomic<int> asked{0};
    RequestDecision willSend(const HttpRequest&) override
    {
        ++asked;
        return RequestDecision::refuse("offline");
    }
    void didFinish(const HttpRequest&, const RequestOutcome&) override { }
};

} // namespace platform::testsupport
