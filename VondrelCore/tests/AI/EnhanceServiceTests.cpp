#include "VondrelCore/tests/AI/CloudStandIn.h"
#include "VondrelCore/tests/AI/RecordingProvider.h"

#include "VondrelCore/AI/EnhanceService.h"

#include <gtest/gtest.h>

using namespace vondrel;
using namespace vondrel::test;

namespace {

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The filled lines of the enhancement prompt, from the template line to the
// dictionary line.
std::string filledBlock(const std::string& prompt)
{
    const size_t start = prompt.find("Meeting template");
    const size_t end = prompt.find("\n\nOutput markdown only.");
    return prompt.substr(start, end - start);
}

} // namespace

TEST(EnhanceService, TooLittleTranscriptWithoutTypedNotesGetsTheFixedTextWithoutARequest)
{
    const std::string nineteen = "Ab, cd! 12 ef\tgh. ij klm no?pq"; // 19 letters and digits
    struct Case {
        const char* name;
        std::string notes;
        std::string transcript;
        bool requested;
    };
    const Case cases[] = {
        {"19 letters and digits", "", nineteen, false},
        {"20 letters and digits", "", nineteen + "r", true},
        {"blank notes count as none", " \n\t", nineteen, false},
        {"blank notes with 20", " \n\t", nineteen + "r", true},
        {"typed notes with no transcript", "Ship it", "", true},
        {"combining marks count", "", repeated("e\u0301", 10), true}, // 10 letters and 10 marks
        {"19 letters and digits of other scripts", "", "Привет мир 日本語です ١٢٣٤٥", false},
        {"20 letters and digits of other scripts", "", "Привет мир 日本語です ١٢٣٤٥٦", true},
        {"emoji, symbols and punctuation do not count", "", nineteen + " 😀👍 !!! — $ € ©", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProvider provider("## Notes");
        const auto notes = EnhanceService::enhance(provider, c.notes, c.transcript, "", "", {});
        EXPECT_EQ(provider.requests().size(), c.requested ? 1u : 0u);
        EXPECT_EQ(notes.markdown, c.requested ? "## Notes" : EnhanceService::notEnoughContent);
        EXPECT_EQ(notes.usage, ClaudeUsage{});
    }
    EXPECT_STREQ(EnhanceService::notEnoughContent, "Not enough transcript content to generate notes.");
}

TEST(EnhanceService, FillsTheTemplateWithNoneForEmptyValues)
{
    const std::string transcript = "  [00:00] Ana: We ship the budget report on Friday.  ";
    struct Case {
        const char* name;
        std::string notes, templateName, structure;
        std::vector<std::string> dictionary;
        std::string block;
    };
    const Case cases[] = {
        {"all empty", "", "", "", {},
            "Meeting template (if provided, use these sections as a guide): (none)\n"
            "Preferred structure: (none)\n"
            "User's notes (may be empty): (none)\n"
            "Full transcript: "
                + transcript + "\n"
                               "Personal dictionary (correct names): (none)"},
        {"all given", " \n", "1:1", "## Wins\n## Risks", {"Anaïs", "Bo"},
            "Meeting template (if provided, use these sections as a guide): 1:1\n"
            "Preferred structure: ## Wins\n## Risks\n"
            "User's notes (may be empty):  \n\n"
            "Full transcript: "
                + transcript + "\n"
                               "Personal dictionary (correct names): Anaïs, Bo"},
        {"one term", "", "", "", {"Zed"},
            "Meeting template (if provided, use these sections as a guide): (none)\n"
            "Preferred structure: (none)\n"
            "User's notes (may be empty): (none)\n"
            "Full transcript: "
                + transcript + "\n"
                               "Personal dictionary (correct names): Zed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProvider provider;
        EnhanceService::enhance(provider, c.notes, transcript, c.templateName, c.structure, c.dictionary);
        ASSERT_EQ(provider.requests().size(), 1u);
        const auto request = provider.requests().front();
        EXPECT_EQ(filledBlock(request.system), c.block);
        EXPECT_TRUE(request.system.starts_with("You are an expert meeting note-taker."));
        EXPECT_EQ(request.prompt, "Write the meeting notes.");
        EXPECT_EQ(request.maxTokens, 4096);
    }
}

TEST(EnhanceService, ServiceFormUsesItsCurrentModelAndReportsTheUsage)
{
    AnthropicStandIn api;
    api.reply({200, AnthropicStandIn::textReply("  ## Budget\n- Friday\n", 900, 120)});
    auto client = std::make_shared<ClaudeClient>(ClaudeClient::Configuration{"sk-ant-api03-k", "https://api.anthropic.com", "2023-06-01"},
        ClaudeModel::sonnet46);
    EnhanceService service(client, ClaudeModel::sonnet46);
    service.setModel(ClaudeModel::haiku45);
    EXPECT_EQ(service.model(), ClaudeModel::haiku45);

    const std::string transcript = "[00:00] Ana: We ship the budget report on Friday.";
    const auto notes = service.enhance("", transcript, "", "", {"Ana"});
    EXPECT_EQ(notes, (EnhancedNotes{"  ## Budget\n- Friday\n", {900, 120, std::nullopt, std::nullopt}}));

    const auto body = api.lastBody();
    EXPECT_EQ(body.at("model"), "claude-haiku-4-5-20251001");
    EXPECT_EQ(body.at("max_tokens"), 4096);
    EXPECT_EQ(body.at("messages"), platform::Json::parse(R"([{"role":"user","content":"Write the meeting notes."}])"));
    EXPECT_EQ(body.at("system").at(0).at("text"), *EnhanceService::systemPrompt("", transcript, "", "", {"Ana"}));
    EXPECT_EQ(body.at("system").at(0).at("cache_control").at("type"), "ephemeral");

    EXPECT_EQ(service.enhance("", "too short", "", "", {}).markdown, EnhanceService::notEnoughContent);
    EXPECT_EQ(api.requestCount(), 1u);
}

TEST(EnhanceService, ProviderFormReportsNoUsageEvenOverTheAnthropicClient)
{
    AnthropicStandIn api;
    api.reply({200, AnthropicStandIn::textReply("## Notes", 50, 60)});
    ClaudeClient client({"sk-ant-api03-k", "https://api.anthropic.com", "2023-06-01"}, ClaudeModel::opus47);
    const auto notes = EnhanceService::enhance(client, "typed", "", "", "", {});
    EXPECT_EQ(notes, (EnhancedNotes{"## Notes", {}}));
    EXPECT_EQ(api.lastBody().at("model"), "claude-opus-4-7");
}
