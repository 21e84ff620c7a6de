#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/AI/AppleMailComposer.h"
#include "VondrelCore/AI/EmailDraftService.h"
#include "VondrelCore/AI/EnhanceService.h"
#include "VondrelCore/AI/TextGenerationProvider.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Json;

namespace {

const std::string kTranscript = "[00:00] Ana: We ship the budget report on Friday.\n[00:09] Bo: I will send it to finance.";

// Takes mailto: URLs in place of the desktop.
class RecordingOpener : public URLOpening {
public:
    bool open(const std::string& url) override
    {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

} // namespace

using AppStateCloud = AppStateTest;

TEST_F(AppStateCloud, NotesComeFromTheAnthropicAPIThroughTheActiveClient)
{
    AnthropicStandIn api;
    api.reply({200, AnthropicStandIn::textReply("## Budget report\n- Ships Friday (Bo sends it to finance)")});
    variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-from-env";
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);

    const auto provider = state->ai().activeLLMClient();
    const auto notes = EnhanceService::enhance(*provider, "", kTranscript, "Standup", "", {"Bo"});
    EXPECT_EQ(notes, (EnhancedNotes{"## Budget report\n- Ships Friday (Bo sends it to finance)", {}}));

    ASSERT_EQ(api.requestCount(), 1u);
    const auto request = api.requests().front();
    EXPECT_EQ(request.path, "/v1/messages");
    EXPECT_EQ(request.headers.value("x-api-key"), "sk-ant-api03-from-env");
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_EQ(request.headers.value("anthropic-version"), "2023-06-01");
    EXPECT_EQ(request.headers.value("anthropic-no-training"), "true");
    EXPECT_EQ(request.headers.value("anthropic-beta"), "prompt-caching-2024-07-31");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    const Json body = Json::parse(request.body);
    EXPECT_EQ(body.at("model"), "claude-sonnet-4-6");
    EXPECT_EQ(body.at("max_tokens"), 4096);
    EXPECT_EQ(body.at("messages"), Json::parse(R"([{"role":"user","content":"Write the meeting notes."}])"));
    const Json system = Json::array({{{"type", "text"},
        {"text", *EnhanceService::systemPrompt("", kTranscript, "Standup", "", {"Bo"})},
        {"cache_control", {{"type", "ephemeral"}}}}});
    EXPECT_EQ(body.at("system"), system);
}

TEST_F(AppStateCloud, NotesComeFromTheOpenAIAPIThroughTheActiveClient)
{
    OpenAIStandIn api;
    api.reply({200, OpenAIStandIn::textReply("## Budget report\n- Ships Friday")});
    variables["OPENAI_API_KEY"] = "sk-proj-from-env";
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::gpt4oMini);

    const auto provider = state->ai().activeLLMClient();
    EXPECT_EQ(EnhanceService::enhance(*provider, "- budget", kTranscript, "", "", {}).markdown, "## Budget report\n- Ships Friday");

    ASSERT_EQ(api.requestCount(), 1u);
    const auto request = api.requests().front();
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.headers.value("Authorization"), "Bearer sk-proj-from-env");
    EXPECT_EQ(request.headers.value("Content-Type"), "application/json");
    const Json body = Json::parse(request.body);
    EXPECT_EQ(body.at("model"), "gpt-4o-mini");
    EXPECT_EQ(body.at("max_tokens"), 4096);
    const Json messages = Json::array({
        {{"role", "system"}, {"content", *EnhanceService::systemPrompt("- budget", kTranscript, "", "", {})}},
        {{"role", "user"}, {"content", "Write the meeting notes."}},
    });
    EXPECT_EQ(body.at("messages"), messages);
}

TEST_F(AppStateCloud, AFollowUpDraftReachesTheMailClientAsAMailtoURL)
{
    AnthropicStandIn api;
    api.reply({200, AnthropicStandIn::textReply("Subject: Budget report on Friday\n\nHi Ana and Bo,\n\nThe report ships Friday.\n")});
    variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-from-env";
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::haiku);

    const std::vector<std::string> attendees{"ana@example.com", "bo@example.com"};
    const auto draft = EmailDraftService::draft(*state->ai().activeLLMClient(), "Budget", attendees, kTranscript, "- ship Friday", {});
    auto opener = std::make_shared<RecordingOpener>();
    AppleMailComposer(opener).compose({attendees, {}, {}, draft.subject, draft.body});

    EXPECT_EQ(opener->urls, std::vector<std::string>{"mailto:ana@example.com,bo@example.com?subject=Budget%20report%20on%20Friday"
                                                     "&body=Hi%20Ana%20and%20Bo,%0A%0AThe%20report%20ships%20Friday."});
    const Json body = Json::parse(api.requests().front().body);
    EXPECT_EQ(body.at("model"), "claude-haiku-4-5-20251001");
    EXPECT_EQ(body.at("max_tokens"), 2048);
}
