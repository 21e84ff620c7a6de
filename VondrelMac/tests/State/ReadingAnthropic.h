#pragma once

#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Values/Json.h"

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>

namespace vondrel::test {

// The Anthropic API on its real host, answering from what it is sent: a
// follow-up e-mail for the e-mail prompt, else the tag of the meeting whose
// context holds the asked-about word ("I found nothing." when no listed
// source holds it, as for a question about one meeting). Answers can be
// held back until released, so that work stays under way.
class ReadingAnthropic {
    // Before the server, whose handlers read them until it stops.
    std::string word_;
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool held_ = false;

public:
    explicit ReadingAnthropic(std::string word)
        : word_(std::move(word))
        , server({.security = platform::LoopbackServer::Security::tls, .hostNames = {"api.anthropic.com"}})
    {
        server.post("/v1/messages", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::unique_lock lock(holdMutex_);
                holdChanged_.wait(lock, [&] { return !held_; });
            }
            response.set_content(platform::writeJson({{"content", platform::Json::array({{{"type", "text"}, {"text", answer(request.body)}}})},
                                     {"usage", {{"input_tokens", 10}, {"output_tokens", 5}}}, {"stop_reason", "end_turn"}}),
                "application/json");
        });
    }

    ~ReadingAnthropic() { hold(false); }

    // While held, requests are taken but answered only once released.
    void hold(bool held)
    {
        {
            std::lock_guard lock(holdMutex_);
            held_ = held;
        }
        holdChanged_.notify_all();
    }

    // The system prompt of a request the stand-in was sent.
    static std::string systemPrompt(const std::string& body)
    {
        return platform::parseJson(body).at("system").at(0).at("text").get<std::string>();
    }

    platform::LoopbackServer server;

private:
    std::string answer(const std::string& body) const
    {
        const std::string system = systemPrompt(body);
        if (system.rfind("You are drafting a follow-up email", 0) == 0)
            return "Subject: Launch next week\n\nHi team,\n\nThe launch date is next week.";
        std::string tag;
        std::istringstream lines(system);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("[src-", 0) == 0)
                tag = line.substr(0, line.find(']') + 1);
            else if (!tag.empty() && line.find(word_) != std::string::npos)
                return "The " + word_ + " is next week " + tag + ".";
        }
        return "I found nothing.";
    }
};

} // namespace vondrel::test
