#include "VondrelCore/tests/AI/CloudStandIn.h"

#include "Platform/Values/JsonError.h"
#include "VondrelCore/AI/OpenAIClient.h"

#include <gtest/gtest.h>

using namespace vondrel;
using namespace vondrel::test;
using platform::Json;

namespace {

class OpenAIClientTest : public ::testing::Test {
protected:
    OpenAIClient client(const std::string& key = "sk-proj-key")
    {
        return OpenAIClient({key, "https://api.openai.com"}, OpenAIModel::gpt4oMini, nullptr, clock);
    }

    // The text of the OpenAIAPIError that `call` threw.
    static std::string failure(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const OpenAIAPIError& error) {
            return error.what();
        }
        return "no OpenAIAPIError";
    }

    OpenAIStandIn api;
    std::shared_ptr<SteppedClock> clock = std::make_shared<SteppedClock>();
};

} // namespace

TEST_F(OpenAIClientTest, SendsABearerKeyAndTheSystemTextAsAMessageOfItsOwn)
{
    const std::pair<std::string, Json> cases[] = {
        {"", Json::parse(R"([{"role":"user","content":"Prompt"}])")},
        {"Be brief.", Json::parse(R"([{"role":"system","content":"Be brief."},{"role":"user","content":"Prompt"}])")},
    };
    for (const auto& [system, messages] : cases) {
        SCOPED_TRACE(system);
        client().generate(system, "Prompt", 256);
        const auto request = api.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v1/chat/completions");
        EXPECT_EQ(request.headers.value("Content-Type"), "application/json");
        EXPECT_EQ(request.headers.value("Authorization"), "Bearer sk-proj-key");
        EXPECT_FALSE(request.headers.contains("x-api-key"));
        const Json body = api.lastBody();
        EXPECT_EQ(body.at("model"), "gpt-4o-mini");
        EXPECT_EQ(body.at("max_tokens"), 256);
        EXPECT_EQ(body.at("messages"), messages);
        EXPECT_FALSE(body.contains("system"));
    }

    client().send(OpenAIModel::gpt4o, "S", {{OpenAIMessage::Role::user, "Q"}, {OpenAIMessage::Role::assistant, "A"}}, 5);
    EXPECT_EQ(api.lastBody().at("model"), "gpt-4o");
    EXPECT_EQ(api.lastBody().at("messages").size(), 3u);
}

TEST_F(OpenAIClientTest, ReadsTheFirstChoiceLenientlyAndRequiresTheUsage)
{
    struct Case {
        const char* name;
        std::string body;
        std::string text;
        std::optional<std::string> finishReason;
    };
    const std::string usage = R"("usage":{"prompt_tokens":5,"completion_tokens":3,"total_tokens":8})";
    const Case cases[] = {
        {"two choices", R"({"choices":[{"message":{"content":"First"},"finish_reason":"length"},{"message":{"content":"Second"}}],)" + usage + "}",
            "First", "length"},
        {"empty choices", R"({"choices":[],)" + usage + "}", "", std::nullopt},
        {"no message", R"({"choices":[{"finish_reason":"stop"}],)" + usage + "}", "", "stop"},
        {"content not a string", R"({"choices":[{"message":{"content":null}}],)" + usage + "}", "", std::nullopt},
        {"no choices", "{" + usage + "}", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.reply({200, c.body});
        const auto response = client().send(OpenAIModel::gpt4o, "", {{OpenAIMessage::Role::user, "Hi"}}, 10);
        EXPECT_EQ(response.text, c.text);
        EXPECT_EQ(response.finishReason, c.finishReason);
        EXPECT_EQ(response.usage, (OpenAIUsage{5, 3, 8}));
    }

    api.reply({200, R"({"choices":[{"message":{"content":"Hi"}}]})"});
    EXPECT_EQ(failure([&] { client().generate("", "Hi", 10); }), "Response decoding failed: Missing usage");
    api.reply({200, R"([])"});
    EXPECT_EQ(failure([&] { client().generate("", "Hi", 10); }), "Response decoding failed: Top-level JSON not an object");
    api.reply({200, "not json"});
    EXPECT_THROW(client().generate("", "Hi", 10), platform::JsonError);
}

TEST_F(OpenAIClientTest, RetriesOnly429)
{
    const ScriptedReply success{200, OpenAIStandIn::textReply("Done")};
    expectRetries<OpenAIAPIError>(api,
        {
            {"529 fails at once", {{529, "overloaded"}}, {}, 1, "HTTP 529: overloaded"},
            {"429 then 200", {{429, "slow"}, success}, {2}, 2, ""},
            {"429 with retry-after 4.5", {{429, "slow", {{"Retry-After", "4.5"}}}, success}, {4.5, 2}, 2, ""},
            {"five 429", {{429, "slow"}}, {2, 4, 8, 16}, 5, "HTTP 429: slow"},
            {"body not UTF-8", {{418, "\xc3\x28"}}, {}, 1, "HTTP 418: <empty>"},
        },
        [](std::shared_ptr<SteppedClock> clock) {
            return OpenAIClient({"sk-proj-key", "https://api.openai.com"}, OpenAIModel::gpt4o, nullptr, clock).generate("", "Hi", 10);
        });
}

TEST_F(OpenAIClientTest, AnEmptyKeyFailsBeforeAnyRequest)
{
    EXPECT_EQ(failure([&] { client("").generate("", "Hi", 10); }), "OpenAI API key not set");
    EXPECT_EQ(api.requestCount(), 0u);
}

TEST(OpenAIRecords, CodeAsTheirRawValuesAndSnakeCaseKeys)
{
    EXPECT_EQ(Json(OpenAIModel::gpt4oMini), "gpt-4o-mini");
    EXPECT_EQ(platform::fromRawValue<OpenAIModel>("gpt-4o"), OpenAIModel::gpt4o);
    EXPECT_EQ(platform::fromRawValue<OpenAIModel>("gpt-4"), std::nullopt);
    const OpenAIUsage usage{1, 2, 3};
    EXPECT_EQ(Json(usage).dump(), R"({"prompt_tokens":1,"completion_tokens":2,"total_tokens":3})");
    EXPECT_EQ(Json(usage).get<OpenAIUsage>(), usage);
    const OpenAIMessage message{OpenAIMessage::Role::system, "Rules"};
    EXPECT_EQ(Json(message).dump(), R"({"role":"system","content":"Rules"})");
    EXPECT_EQ(Json(message).get<OpenAIMessage>(), message);
}
