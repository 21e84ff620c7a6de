#pragma once

#include "Platform/Net/HttpRequest.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Whether a request may leave the program.
struct RequestDecision {
    bool allowed = true;
    // What the caller's HttpError (kind refused) says when not allowed.
    std::string message;

    static RequestDecision allow() { return {}; }
    static RequestDecision refuse(std::string message) { return {false, std::move(message)}; }
};

// How a request ended, as the hook learns it afterwards.
struct RequestOutcome {
    enum class Result {
        completed, // a response arrived (any status)
        failed,    // a transport failure or a download that could not be saved
        cancelled, // the requester gave up before it finished
        refused,   // the hook itself refused it; nothing was sent
    };
    Result result = Result::completed;
    // The last response's status; 0 when none arrived.
    int status = 0;
    // Request body bytes that went out: the whole body once a response
    // arrived.
    int64_t bytesSent = 0;
    // The URL of the last response, after redirects; empty when none arrived.
    std::string finalUrl;
    // The failure's text for failed requests.
    std::string error;
};

// The one place every outbound request of the program passes (the request
// interceptor sits here). Both calls run on the requesting thread, so
// requests on several threads call the hook at the same time; the request
// is the caller's, before any redirect.
class RequestHook {
public:
    virtual ~RequestHook() = default;
    virtual RequestDecision willSend(const HttpRequest& request) = 0;
    virtual void didFinish(const HttpRequest& request, const RequestOutcome& outcome) = 0;
};

} // namespace platform
