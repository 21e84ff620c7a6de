#include "VondrelCore/tests/AI/CloudStandIn.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Values/JsonError.h"
#include "VondrelCore/AI/ClaudeClient.h"
#include "VondrelCore/AI/CloudExchange.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondrel;
using namespace vondrel::test;
using platform::Json;

namespace {

constexpr const char* kBase = "https://api.anthropic.com";

class ClaudeClientTest : public ::testing::Test {
protected:
    ClaudeClient client(const std::string& key = "sk-ant-api03-key", const std::string& base = kBase)
    {
        return ClaudeClient({key, base, "2023-06-01"}, ClaudeModel::sonnet46, nullptr, clock);
    }

    AnthropicStandIn api;
    std::shared_ptr<SteppedClock> clock = std::make_shared<SteppedClock>();
};

// The text of what `call` threw, and whether it was a ClaudeAPIError.
std::pair<std::string, bool> failure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ClaudeAPIError& error) {
        return {error.what(), true};
    } catch (const std::exception& error) {
        return {error.what(), false};
    }
    return {"", false};
}

} // namespace

TEST(CloudExchange, JoinsTheBaseURLAndThePathWithOneSlash)
{
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"https://api.anthropic.com", "v1/messages", "https://api.anthropic.com/v1/messages"},
        {"https://api.anthropic.com/", "v1/messages", "https://api.anthropic.com/v1/messages"},
        {"https://api.openai.com", "v1/chat/completions", "https://api.openai.com/v1/chat/completions"},
        {"https://proxy.example/anthropic//", "/v1/messages", "https://proxy.example/anthropic/v1/messages"},
    };
    for (const auto& [base, path, expected] : cases)
        EXPECT_EQ(CloudExchange::endpoint(base, path), expected);
}

TEST(CloudExchange, RetryAfterCountsOnlyAWholePositiveNumber)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"3", 3.0},
        {"1.5", 1.5},
        {"120", 120.0},
        {"0", std::nullopt},
        {"-2", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"3s", std::nullopt},
        {"", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
        {"nan", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CloudExchange::retryAfterSeconds({{"Retry-After", text}}), expected);
    }
    EXPECT_EQ(CloudExchange::retryAfterSeconds({}), std::nullopt);
}

TEST_F(ClaudeClientTest, SendsTheKeyAsAnAPIKeyOrAsABearerToken)
{
    struct Case {
        std::string key;
        bool caching;
        bool bearer;
    };
    const Case cases[] = {
        {"sk-ant-api03-abc", false, false},
        {"sk-ant-api03-abc", true, false},
        {"sk-ant-oat01-abc", true, true},
        {"sk-ant-oat01-abc", false, true},
        {"sk-ant-oa", false, false}, // shorter than the token prefix
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + (c.caching ? " cached" : ""));
        client(c.key).send(ClaudeModel::sonnet46, "System", {{ClaudeMessage::Role::user, "Hi"}}, 100, c.caching);
        const auto request = api.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v1/messages");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_EQ(request.headers.value("anthropic-version"), "2023-06-01");
        EXPECT_EQ(request.headers.value("anthropic-no-training"), "true");
        EXPECT_EQ(request.headers.contains("anthropic-beta"), c.caching);
        if (c.caching) {
            EXPECT_EQ(request.headers.value("anthropic-beta"), "prompt-caching-2024-07-31");
        }
        if (c.bearer) {
            EXPECT_EQ(request.headers.value("authorization"), "Bearer " + c.key);
            EXPECT_FALSE(request.headers.contains("x-api-key"));
        } else {
            EXPECT_EQ(request.headers.value("x-api-key"), c.key);
            EXPECT_FALSE(request.headers.contains("authorization"));
        }
    }
}

TEST_F(ClaudeClientTest, SystemTextIsLeftOutSentPlainOrSentAsOneCachedBlock)
{
    const Json cachedBlock = Json::array({{{"type", "text"}, {"text", "Be brief."}, {"cache_control", {{"type", "ephemeral"}}}}});
    const Json cachedEmpty = Json::array({{{"type", "text"}, {"text", ""}, {"cache_control", {{"type", "ephemeral"}}}}});
    const std::tuple<std::string, bool, std::optional<Json>> cases[] = {
        {"", false, std::nullopt},
        {"Be brief.", false, Json("Be brief.")},
        {"Be brief.", true, cachedBlock},
        {"", true, cachedEmpty},
    };
    for (const auto& [system, caching, expected] : cases) {
        SCOPED_TRACE(system + (caching ? " cached" : ""));
        client().send(ClaudeModel::opus47, system,
            {{ClaudeMessage::Role::user, "Q1"}, {ClaudeMessage::Role::assistant, "A1"}, {ClaudeMessage::Role::user, "Q2"}}, 321, caching);
        const Json body = api.lastBody();
        EXPECT_EQ(body.at("model"), "claude-opus-4-7");
        EXPECT_TRUE(body.at("max_tokens").is_number_integer());
        EXPECT_EQ(body.at("max_tokens"), 321);
        EXPECT_EQ(body.at("messages"),
            Json::parse(R"([{"role":"user","content":"Q1"},{"role":"assistant","content":"A1"},{"role":"user","content":"Q2"}])"));
        if (expected) {
            EXPECT_EQ(body.at("system"), *expected);
        } else {
            EXPECT_FALSE(body.contains("system"));
        }
    }
}

TEST_F(ClaudeClientTest, GenerateSendsOneUserMessageWithTheDefaultModelAndCaching)
{
    api.reply({200, AnthropicStandIn::textReply("Generated.")});
    EXPECT_EQ(client().generate("System", "Prompt", 77), "Generated.");
    const Json body = api.lastBody();
    EXPECT_EQ(body.at("model"), "claude-sonnet-4-6");
    EXPECT_EQ(body.at("max_tokens"), 77);
    EXPECT_EQ(body.at("messages"), Json::parse(R"([{"role":"user","content":"Prompt"}])"));
    EXPECT_EQ(body.at("system").at(0).at("text"), "System");
    EXPECT_TRUE(api.requests().back().headers.contains("anthropic-beta"));
}

TEST_F(ClaudeClientTest, ReadsTheFirstTextBlockTheUsageAndTheStopReason)
{
    struct Case {
        const char* name;
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        {"other block first", R"({"content":[{"type":"tool_use","id":"t"},{"type":"text","text":"Answer"}],"usage":{}})", "Answer"},
        {"two text blocks", R"({"content":[{"type":"text","text":"One"},{"type":"text","text":"Two"}],"usage":{}})", "One"},
        {"no text block", R"({"content":[{"type":"image"}],"usage":{}})", ""},
        {"no content", R"({"usage":{}})", ""},
        {"content not an array", R"({"content":"text","usage":{}})", ""},
        {"text not a string", R"({"content":[{"type":"text","text":5},{"type":"text","text":"later"}],"usage":{}})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.reply({200, c.body});
        const auto response = client().send(ClaudeModel::sonnet46, "", {{ClaudeMessage::Role::user, "Hi"}}, 10, false);
        EXPECT_EQ(response.text, c.text);
        EXPECT_EQ(response.usage, ClaudeUsage{});
        EXPECT_EQ(response.stopReason, std::nullopt);
    }

    api.reply({200, R"({"content":[],"stop_reason":"max_tokens","usage":{"input_tokens":12,"output_tokens":"many",)"
                    R"("cache_creation_input_tokens":3,"cache_read_input_tokens":4.0}})"});
    const auto response = client().send(ClaudeModel::sonnet46, "", {{ClaudeMessage::Role::user, "Hi"}}, 10, false);
    EXPECT_EQ(response.usage, (ClaudeUsage{12, 0, 3, 4}));
    EXPECT_EQ(response.stopReason, "max_tokens");
}

TEST_F(ClaudeClientTest, RepliesThatCannotBeReadFail)
{
    const std::tuple<const char*, std::string, std::string, bool> cases[] = {
        {"no usage", R"({"content":[{"type":"text","text":"Hi"}]})", "Response decoding failed: Missing usage", true},
        {"usage not an object", R"({"content":[],"usage":[1]})", "Response decoding failed: Missing usage", true},
        {"top level an array", R"([{"usage":{}}])", "Response decoding failed: Top-level JSON not an object", true},
        {"top level a string", R"("usage")", "Response decoding failed: Top-level JSON not an object", true},
    };
    for (const auto& [name, body, text, isClientError] : cases) {
        SCOPED_TRACE(name);
        api.reply({200, body});
        EXPECT_EQ(failure([&] { client().generate("", "Hi", 10); }), std::pair(text, isClientError));
    }

    api.reply({200, "<html>Bad gateway</html>"});
    EXPECT_THROW(client().generate("", "Hi", 10), platform::JsonError);
    try {
        api.reply({200, R"({"content":[]})"});
        client().generate("", "Hi", 10);
        FAIL();
    } catch (const ClaudeAPIError& error) {
        EXPECT_EQ(error, ClaudeAPIError::decodingError("Missing usage"));
        EXPECT_EQ(error.kind(), ClaudeAPIError::Kind::decodingError);
    }
}

TEST_F(ClaudeClientTest, OtherStatusesFailAtOnceWithAtMost300CharactersOfTheBody)
{
    // The 300th character is an "e" with a combining acute accent: two code
    // points, three bytes.
    const std::string body = std::string(299, 'a') + "e\xCC\x81" + std::string(700, 'b');
    api.reply({500, body});
    try {
        client().generate("", "Hi", 10);
        FAIL();
    } catch (const ClaudeAPIError& error) {
        EXPECT_EQ(std::string(error.what()), "HTTP 500: " + std::string(299, 'a') + "e\xCC\x81");
        EXPECT_EQ(error, ClaudeAPIError::httpError(500, body));
        EXPECT_EQ(error.statusCode(), 500);
    }
    EXPECT_EQ(api.requestCount(), 1u);
    EXPECT_TRUE(clock->waits().empty());

    const std::pair<ScriptedReply, std::string> cases[] = {
        {{400, "\xff\xfe not text"}, "HTTP 400: <empty>"},
        {{401, R"({"error":"invalid x-api-key"})"}, R"(HTTP 401: {"error":"invalid x-api-key"})"},
        {{503, ""}, "HTTP 503: "},
    };
    for (const auto& [reply, text] : cases) {
        api.reply(reply);
        EXPECT_EQ(failure([&] { client().generate("", "Hi", 10); }), std::pair(text, true));
    }
    EXPECT_EQ(api.requestCount(), 4u);
}

TEST_F(ClaudeClientTest, AnEmptyKeyFailsBeforeAnyRequest)
{
    try {
        client("").generate("System", "Prompt", 10);
        FAIL();
    } catch (const ClaudeAPIError& error) {
        EXPECT_EQ(error, ClaudeAPIError::missingAPIKey());
        EXPECT_STREQ(error.what(), "ANTHROPIC_API_KEY not set");
    }
    EXPECT_EQ(api.requestCount(), 0u);
}

TEST_F(ClaudeClientTest, OverloadIsRetriedAfterTheServersWaitAndTheExponentialOne)
{
    const std::string overloaded = R"({"type":"error","error":{"type":"overloaded_error"}})";
    const ScriptedReply success{200, AnthropicStandIn::textReply("Done")};
    auto tooMany = [](const char* retryAfter) { return ScriptedReply{429, "slow down", {{"retry-after", retryAfter}}}; };
    expectRetries<ClaudeAPIError>(api,
        {
            {"retry-after 3", {tooMany("3"), success}, {3, 2}, 2, ""},
            {"retry-after 120 is capped", {tooMany("120"), success}, {60, 2}, 2, ""},
            {"retry-after as a date", {tooMany("Wed, 21 Oct 2015 07:28:00 GMT"), success}, {2}, 2, ""},
            {"retry-after 0", {tooMany("0"), success}, {2}, 2, ""},
            {"no retry-after", {{429, "busy"}, success}, {2}, 2, ""},
            {"200 on the third attempt", {{529, overloaded}, {529, overloaded}, success}, {2, 4}, 3, ""},
            {"five 529", {{529, overloaded}}, {2, 4, 8, 16}, 5, "HTTP 529: " + overloaded},
            {"five 429 with retry-after", {tooMany("1")}, {1, 2, 1, 4, 1, 8, 1, 16, 1}, 5, "HTTP 429: slow down"},
            {"a 500 after a 429 is not retried", {{429, "busy"}, {500, "broken"}}, {2}, 2, "HTTP 500: broken"},
        },
        [](std::shared_ptr<SteppedClock> clock) {
            return ClaudeClient({"sk-ant-api03-key", kBase, "2023-06-01"}, ClaudeModel::sonnet46, nullptr, clock)
                .generate("", "Hi", 10);
        });
}

TEST_F(ClaudeClientTest, CancellingDuringAWaitEndsTheCallWithoutAnotherRequest)
{
    api.reply({529, "overloaded", {{"retry-after", "30"}}});
    auto claude = client();
    platform::Task task([&] { claude.generate("", "Hi", 10); });
    ASSERT_TRUE(clock->manual.waitForSleepers(1));
    task.cancel();
    EXPECT_THROW(task.wait(), platform::CancellationError);
    EXPECT_EQ(api.requestCount(), 1u);
    EXPECT_EQ(clock->waits(), std::vector<double>{30});
}

TEST_F(ClaudeClientTest, TransportFailuresAreNotRetried)
{
    // No stand-in for this host: the connection is refused.
    auto claude = ClaudeClient({"sk-ant-api03-key", "https://127.0.0.1:9", "2023-06-01"}, ClaudeModel::sonnet46, nullptr, clock);
    EXPECT_THROW(claude.generate("", "Hi", 10), platform::HttpError);
    EXPECT_TRUE(clock->waits().empty());
}

TEST(ClaudeRecords, CodeAsTheirRawValuesAndSnakeCaseKeys)
{
    for (auto model : {ClaudeModel::opus47, ClaudeModel::sonnet46, ClaudeModel::haiku45})
        EXPECT_EQ(platform::fromRawValue<ClaudeModel>(rawValue(model)), model);
    EXPECT_EQ(Json(ClaudeModel::haiku45), "claude-haiku-4-5-20251001");
    EXPECT_EQ(platform::fromRawValue<ClaudeModel>("claude-2"), std::nullopt);
    EXPECT_THROW(Json("gpt-4o").get<ClaudeModel>(), platform::JsonError);

    EXPECT_EQ(Json(ClaudeUsage{1, 2, std::nullopt, std::nullopt}).dump(), R"({"input_tokens":1,"output_tokens":2})");
    const ClaudeUsage full{1, 2, 3, 4};
    EXPECT_EQ(Json(full).dump(),
        R"({"input_tokens":1,"output_tokens":2,"cache_creation_input_tokens":3,"cache_read_input_tokens":4})");
    EXPECT_EQ(Json(full).get<ClaudeUsage>(), full);
    EXPECT_THROW(Json::parse(R"({"input_tokens":1})").get<ClaudeUsage>(), platform::JsonError);

    const ClaudeMessage message{ClaudeMessage::Role::assistant, "Hello"};
    EXPECT_EQ(Json(message).dump(), R"({"role":"assistant","content":"Hello"})");
    EXPECT_EQ(Json(message).get<ClaudeMessage>(), message);
    EXPECT_THROW(Json::parse(R"({"role":"system","content":"x"})").get<ClaudeMessage>(), platform::JsonError);
}
