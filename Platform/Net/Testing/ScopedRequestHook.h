#pragma once

#include "Platform/Net/HttpClient.h"

#include <memory>
#include <utility>

namespace platform::testsupport {

// Installs a request hook for the life of the scope and puts back the one before.
class ScopedRequestHook {
public:
    explicit ScopedRequestHook(std::shared_ptr<RequestHook> hook)
        : previous_(HttpClient::setRequestHook(std::move(hook)))
    {
    }
    ~ScopedRequestHook() { HttpClient::setRequestHook(previous_); }
    ScopedRequestHook(const ScopedRequestHook&) = delete;
    ScopedRequestHook& operator=(const ScopedRequestHook&) = delete;

private:
    std::shared_ptr<RequestHook> previous_;
};

} // namespace platform::testsupport
