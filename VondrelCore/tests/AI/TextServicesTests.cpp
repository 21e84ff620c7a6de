#include "VondrelCore/tests/AI/CloudStandIn.h"

#include "VondrelCore/AI/ChatService.h"
#include "VondrelCore/AI/NameGuesser.h"
#include "VondrelCore/AI/PromptTemplates.h"
#include "VondrelCore/AI/TitleSuggester.h"

#include <gtest/gtest.h>

using namespace vondrel;
using namespace vondrel::test;
using platform::Json;

namespace {

// The Anthropic stand-in and a client of it.
class TextServiceTest : public ::testing::Test {
protected:
    std::string system() const { return api.lastBody().at("system").at(0).at("text"); }

    // Model, token limit and the one message of the last request.
    std::tuple<std::string, int, Json> request() const
    {
        const Json body = api.lastBody();
        return {body.at("model"), body.at("max_tokens"), body.at("messages")};
    }

    static Json userMessage(const std::string& text) { return Json::array({{{"role", "user"}, {"content", text}}}); }

    AnthropicStandIn api;
    std::shared_ptr<ClaudeClient> client = std::make_shared<ClaudeClient>(
        ClaudeClient::Configuration{"sk-ant-api03-k", "https://api.anthropic.com", "2023-06-01"}, ClaudeModel::haiku45);
};

} // namespace

TEST_F(TextServiceTest, ChatAsksOpusWithTheQuestionInThePromptAndAsTheMessage)
{
    api.reply({200, AnthropicStandIn::textReply("We ship Friday [00:12].", 40, 9)});
    ChatService chat(client);
    const auto answer = chat.askAboutMeeting("[00:12] Ana: Friday it is. {{QUERY}}", "When do we ship?");
    EXPECT_EQ(answer, (ChatResponse{"We ship Friday [00:12].", {40, 9, std::nullopt, std::nullopt}}));
    EXPECT_EQ(request(), std::tuple(std::string("claude-opus-4-7"), 4096, userMessage("When do we ship?")));
    EXPECT_TRUE(system().ends_with("Transcript so far: [00:12] Ana: Friday it is. {{QUERY}}\nUser's question: When do we ship?"))
        << system();
    EXPECT_TRUE(api.requests().back().headers.contains("anthropic-beta"));

    const std::pair<std::vector<std::string>, std::string> across[] = {
        {{"A", "B", "C"}, "A\n\n---\n\nB\n\n---\n\nC"},
        {{"Only one"}, "Only one"},
        {{}, ""},
    };
    for (const auto& [transcripts, joined] : across) {
        SCOPED_TRACE(joined);
        chat.askAcrossMeetings(transcripts, "");
        EXPECT_EQ(request(), std::tuple(std::string("claude-opus-4-7"), 4096, userMessage("")));
        EXPECT_EQ(system(), PromptTemplates::fill(PromptTemplates::crossMeetingQA, {{"TRANSCRIPTS", joined}, {"QUERY", ""}}));
    }

    ChatService noKey(std::make_shared<ClaudeClient>(ClaudeClient::Configuration{"", "https://api.anthropic.com", "2023-06-01"},
        ClaudeModel::opus47));
    try {
        noKey.askAboutMeeting("T", "Q");
        FAIL();
    } catch (const ClaudeAPIError& error) {
        EXPECT_STREQ(error.what(), "ANTHROPIC_API_KEY not set");
    }
}

TEST_F(TextServiceTest, TitleIsHaikusAnswerTrimmedAndNothingElse)
{
    TitleSuggester titles(client);
    const std::pair<std::string, std::string> cases[] = {
        {"  Q3 Budget Review and Hiring Plan\n", "Q3 Budget Review and Hiring Plan"},
        {"\"Budget Review.\"\u3000", "\"Budget Review.\""},
        {"Title: Quarterly planning for the", "Title: Quarterly planning for the"},
    };
    for (const auto& [reply, title] : cases) {
        api.reply({200, AnthropicStandIn::textReply(reply)});
        EXPECT_EQ(titles.suggestTitle("[00:00] Ana: The budget."), title);
    }
    EXPECT_EQ(request(), std::tuple(std::string("claude-haiku-4-5-20251001"), 50, userMessage("Suggest a title.")));
    EXPECT_EQ(system(), "Suggest a 4-7 word descriptive title for this meeting. Return only the title text.\nTranscript: [00:00] Ana: The budget.");

    api.reply({200, R"({"content":[],"usage":{}})"});
    EXPECT_EQ(titles.suggestTitle("x"), "");
}

TEST_F(TextServiceTest, NameGuesserAsksHaikuAndReadsTheAnswer)
{
    api.reply({200, AnthropicStandIn::textReply("Here you go: {\"Speaker 2\": null, \"Speaker 1\": \"Ana\"} Hope that helps.")});
    NameGuesser guesser(client);
    EXPECT_EQ(guesser.guessNames("Speaker 1: Hi Bo.\nSpeaker 2: Hi Ana."),
        (std::vector<NameGuess>{{"Speaker 1", "Ana"}, {"Speaker 2", std::nullopt}}));
    EXPECT_EQ(request(), std::tuple(std::string("claude-haiku-4-5-20251001"), 500, userMessage("Suggest names.")));
    EXPECT_TRUE(system().ends_with("\n\nTranscript: Speaker 1: Hi Bo.\nSpeaker 2: Hi Ana.")) << system();
}

TEST(NameGuesser, ReadsTheAnswerLeniently)
{
    using Guesses = std::vector<NameGuess>;
    const std::tuple<const char*, std::string, Guesses> cases[] = {
        {"prose around the object", "Sure! {\"Speaker 1\": \"Ana\", \"Speaker 2\": null}\nLet me know.", {{"Speaker 1", "Ana"}, {"Speaker 2", {}}}},
        {"blank, null and empty names", R"({"A": "  NULL ", "B": "", "C": "\t Bo Li \n", "D": "null"})",
            {{"A", {}}, {"B", {}}, {"C", "Bo Li"}, {"D", {}}}},
        {"values that are no text", R"({"A": 3, "B": true, "C": ["Ana"], "D": {"name": "Bo"}})", {{"A", {}}, {"B", {}}, {"C", {}}, {"D", {}}}},
        {"labels sorted byte by byte", R"({"Speaker 2": "B", "Speaker 10": "J", "Speaker 1": "A"})",
            {{"Speaker 1", "A"}, {"Speaker 10", "J"}, {"Speaker 2", "B"}}},
        {"closing brace before the opening one", "} nothing {", {}},
        {"two objects", R"({"A": "x"} and also {"B": "y"})", {}},
        {"no braces", "I cannot tell.", {}},
        {"empty object", "{}", {}},
        {"not JSON between the braces", "{Speaker 1: Ana}", {}},
        {"the template's own example", std::string(PromptTemplates::speakerNames.substr(0, PromptTemplates::speakerNames.find('\n'))),
            {{"Speaker 1", "Sarah"}, {"Speaker 2", {}}}},
    };
    for (const auto& [name, answer, guesses] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NameGuesser::readAnswer(answer), guesses);
    }
}
