#pragma once

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Net/RequestHook.h"

#include <string>
#include <utility>

namespace platform::testsupport {

// A request hook that meets each request whose address contains `needle`
// with a cancellation, as if the task asking for it had been cancelled
// just then; other requests go out.
struct CancelMatchingRequests : RequestHook {
    explicit CancelMatchingRequests(std::string needle)
        : needle(std::move(needle))
    {
    }
    RequestDecision willSend(const HttpRequest& request) override
    {
        if (request.url.find(needle) != std::string::npos)
            throw CancellationError();
        return RequestDecision::allow();
    }
    void didFinish(const HttpRequest&, const RequestOutcome&) override { }

    const std::string needle;
};

} // namespace platform::testsupport
