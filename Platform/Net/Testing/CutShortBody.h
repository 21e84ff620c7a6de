#pragma once

#include "Platform/Net/Testing/LoopbackServer.h"

#include <atomic>
#include <memory>
#include <string>

namespace platform::testsupport {

// Serves GET `path` with `content` under one validator (ETag "v1"), ranges
// answered; while `cut` is set, an answer sends the first `cutAfter` bytes
// and then drops the connection, as a download broken off part-way.
inline void serveCutShortBody(LoopbackServer& server, const std::string& path, std::string content, size_t cutAfter,
    const std::atomic<bool>& cut)
{
    const auto body = std::make_shared<const std::string>(std::move(content));
    server.get(path, [body, cutAfter, &cut](const httplib::Request&, httplib::Response& response) {
        response.set_header("ETag", "\"v1\"");
        if (!cut) {
            response.set_content(*body, "application/octet-stream");
            return;
        }
        response.set_content_provider(body->size(), "application/octet-stream", [body, cutAfter](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset >= cutAfter)
                return false;
            sink.write(body->data() + offset, cutAfter - offset);
            return true;
        });
    });
}

} // namespace platform::testsupport
