#pragma once

// Test support for the cloud clients and the services over them: a TLS
// loopback server that stands in for a cloud API's host and answers from a
// script, and a clock whose waits the test steps through on a ManualClock.

#include "Platform/Concurrency/ManualClock.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vondrel::test {

struct ScriptedReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// POSTs to `path` on https://<host> take the script's replies in order; the
// last one repeats.
class CloudStandIn {
public:
    CloudStandIn(const std::string& host, const std::string& path)
        : server({.security = platform::LoopbackServer::Security::tls, .hostNames = {host}})
    {
        server.post(path, [this](const httplib::Request&, httplib::Response& response) {
            if (beforeReply)
                beforeReply();
            ScriptedReply reply;
            {
                std::lock_guard lock(mutex_);
                reply = script_.empty() ? ScriptedReply{404, "", {}} : script_[std::min(next_, script_.size() - 1)];
                ++next_;
            }
            response.status = reply.status;
            for (const auto& [name, value] : reply.headers)
                response.set_header(name, value);
            response.set_content(reply.body, "application/json");
        });
    }

    void script(std::vector<ScriptedReply> replies)
    {
        std::lock_guard lock(mutex_);
        script_ = std::move(replies);
        next_ = 0;
    }
    void reply(ScriptedReply reply) { script({std::move(reply)}); }

    std::vector<platform::RecordedRequest> requests() const { return server.requests(); }
    size_t requestCount() const { return server.requestCount(); }
    // The body of the last request, parsed.
    platform::Json lastBody() const { return platform::parseJson(server.requests().back().body); }

    // Runs on the server's thread before each reply (a test holds replies here).
    std::function<void()> beforeReply;

private:
    std::mutex mutex_;
    std::vector<ScriptedReply> script_;
    size_t next_ = 0;

public:
    // Declared last, so it stops before the members its handlers read go.
    platform::LoopbackServer server;
};

// The Anthropic API on its real host.
struct AnthropicStandIn : CloudStandIn {
    AnthropicStandIn()
        : CloudStandIn("api.anthropic.com", "/v1/messages")
    {
        reply({200, textReply("")});
    }

    // A successful reply body with one text block and the given usage.
    static std::string textReply(const std::string& text, int64_t inputTokens = 11, int64_t outputTokens = 7)
    {
        return platform::writeJson({{"content", platform::Json::array({{{"type", "text"}, {"text", text}}})},
            {"usage", {{"input_tokens", inputTokens}, {"output_tokens", outputTokens}}}, {"stop_reason", "end_turn"}});
    }
};

// The OpenAI API on its real host.
struct OpenAIStandIn : CloudStandIn {
    OpenAIStandIn()
        : CloudStandIn("api.openai.com", "/v1/chat/completions")
    {
        reply({200, textReply("")});
    }

    // A successful reply body with one choice.
    static std::string textReply(const std::string& text)
    {
        return platform::writeJson(
            {{"choices", platform::Json::array({{{"message", {{"role", "assistant"}, {"content", text}}}, {"finish_reason", "stop"}}})},
                {"usage", {{"prompt_tokens", 5}, {"completion_tokens", 3}, {"total_tokens", 8}}}});
    }
};

// A clock whose waits are recorded and run on a ManualClock.
class SteppedClock : public platform::Clock {
public:
    Instant now() const override { return manual.now(); }
    std::chrono::system_clock::time_point wallNow() const override { return manual.wallNow(); }
    void sleepUntil(Instant deadline) override
    {
        {
            std::lock_guard lock(mutex_);
            waits_.push_back(std::chrono::duration<double>(deadline - manual.now()).count());
        }
        manual.sleepUntil(deadline);
    }

    // The waits so far, in seconds.
    std::vector<double> waits() const
    {
        std::lock_guard lock(mutex_);
        return waits_;
    }

    // Runs `work` on a task and moves the clock through each of its waits
    // once the task sleeps in it; rethrows what `work` threw.
    template <typename Work>
    void run(Work work)
    {
        platform::Task task(std::move(work), "stepped");
        size_t stepped = 0;
        while (!task.isFinished()) {
            const auto recorded = waits();
            if (recorded.size() > stepped && manual.waitForSleepers(1, std::chrono::milliseconds(20))) {
                manual.advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(recorded[stepped])));
                ++stepped;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        task.wait();
    }

    platform::ManualClock manual;

private:
    mutable std::mutex mutex_;
    std::vector<double> waits_;
};

// One server script of a retry table and what it must cause.
struct RetryCase {
    const char* name;
    std::vector<ScriptedReply> script;
    // The waits in seconds, in order.
    std::vector<double> waits;
    size_t requests;
    // The text of the error `Error` thrown, or empty when the call returns
    // the text "Done".
    std::string failure;
};

// Runs each case on `api` with a fresh stepped clock, through `generate`
// (which makes a client on that clock and returns its generated text).
template <typename Error, typename Generate>
void expectRetries(CloudStandIn& api, const std::vector<RetryCase>& cases, Generate generate)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.script(c.script);
        const size_t before = api.requestCount();
        auto clock = std::make_shared<SteppedClock>();
        std::string text;
        std::string failure;
        try {
            clock->run([&] { text = generate(clock); });
        } catch (const Error& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, c.failure);
        if (c.failure.empty()) {
            EXPECT_EQ(text, "Done");
        }
        EXPECT_EQ(clock->waits(), c.waits);
        EXPECT_EQ(api.requestCount() - before, c.requests);
    }
}

} // namespace vondrel::test
