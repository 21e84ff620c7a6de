#include "VondrelCore/tests/AI/CloudStandIn.h"
#include "VondrelCore/tests/AI/RecordingProvider.h"

#include "VondrelCore/AI/EmailDraftService.h"
#include "VondrelCore/AI/ToneExtractor.h"

#include <gtest/gtest.h>

using namespace vondrel;
using namespace vondrel::test;
using platform::Json;
using Formality = ToneProfile::Formality;

TEST(EmailDraftService, SplitsTheAnswerIntoSubjectAndBody)
{
    const std::tuple<const char*, std::string, std::string, std::string> cases[] = {
        {"label in capitals, trailing blanks", "SUBJECT: Budget next steps \t \n\n  Hi Ana,\n\nThanks.\n", "Budget next steps",
            "Hi Ana,\n\nThanks."},
        {"no line feed", "Subject: Just a subject  ", "Just a subject", ""},
        {"leading line feed", "\nHi all,\nBody.", "", "Hi all,\nBody."},
        {"empty answer", "", "", ""},
        {"CRLF line ends", "Subject: Plan\r\nHi,\r\nBody.\r\n", "Plan", "Hi,\r\nBody."},
        {"label anywhere, any case", "Re: subject:Plan sUbJeCt: B\nx", "Re: Plan  B", "x"},
        {"label alone", "Subject:\n\n\nBody", "", "Body"},
        {"leading blanks kept off", "  \tHello\nBody", "Hello", "Body"},
    };
    for (const auto& [name, answer, subject, body] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(EmailDraftService::split(answer), (EmailDraft{subject, body, {}}));
    }
}

TEST(EmailDraftService, ProviderFormSendsTheStyleRecipientsAndMeetingWith2048Tokens)
{
    const std::tuple<const char*, std::vector<std::string>, std::string, std::string> cases[] = {
        {"two recipients and a style", {"ana@example.com", "bo@example.com"}, "User writes concise sentences.",
            "Style profile: User writes concise sentences.\nRecipients: ana@example.com, bo@example.com\n"},
        {"nothing given", {}, "", "Style profile: \nRecipients: \n"},
    };
    for (const auto& [name, attendees, style, lines] : cases) {
        SCOPED_TRACE(name);
        RecordingProvider provider("Subject: Next steps\nHi,\n\nThanks.");
        ToneProfile profile;
        profile.description = style;
        const auto draft = EmailDraftService::draft(provider, "Budget", attendees, "[00:00] Ana: Friday.", "- ship", profile);
        EXPECT_EQ(draft, (EmailDraft{"Next steps", "Hi,\n\nThanks.", {}}));
        const auto request = provider.requests().at(0);
        EXPECT_EQ(request.prompt, "Draft the follow-up email.");
        EXPECT_EQ(request.maxTokens, 2048);
        EXPECT_NE(request.system.find("\n\n" + lines + "Meeting title: Budget\nTranscript: [00:00] Ana: Friday.\nUser's notes: - ship\n\n"),
            std::string::npos)
            << request.system;
    }
}

TEST(EmailDraftService, ServiceFormAsksSonnetWithCachingAndKeepsTheUsage)
{
    AnthropicStandIn api;
    api.reply({200, AnthropicStandIn::textReply("Subject: Thanks\nBody", 300, 40)});
    EmailDraftService service(std::make_shared<ClaudeClient>(
        ClaudeClient::Configuration{"sk-ant-api03-k", "https://api.anthropic.com", "2023-06-01"}, ClaudeModel::haiku45));
    const auto draft = service.draft("Budget", {"ana@example.com"}, "T", "N", "Formal.");
    EXPECT_EQ(draft, (EmailDraft{"Thanks", "Body", {300, 40, std::nullopt, std::nullopt}}));

    const Json body = api.lastBody();
    EXPECT_EQ(body.at("model"), "claude-sonnet-4-6");
    EXPECT_EQ(body.at("max_tokens"), 4096);
    EXPECT_EQ(body.at("messages"), Json::parse(R"([{"role":"user","content":"Draft the follow-up email."}])"));
    EXPECT_EQ(body.at("system").at(0).at("text"), EmailDraftService::systemPrompt("Budget", {"ana@example.com"}, "T", "N", "Formal."));
}

TEST(ToneExtractor, FormalityFollowsTheMarkerCounts)
{
    const std::tuple<const char*, std::vector<std::string>, Formality> cases[] = {
        {"three casual markers in any case", {"HEY team, Thanks for this.", "yeah sounds good"}, Formality::casual},
        {"one casual marker", {"Thanks for the update."}, Formality::neutral},
        {"dear and sincerely", {"Dear Ana, the report is attached. Sincerely, Bo"}, Formality::formal},
        {"dear and sincerely with one casual marker", {"Dear Ana, thanks. Sincerely, Bo"}, Formality::neutral},
        {"hey inside they, don't", {"They don't agree."}, Formality::casual},
        {"repeats count once", {"thanks thanks thanks"}, Formality::neutral},
        {"plain apostrophes", {"I'm sure, I'll see."}, Formality::casual},
        {"typographic apostrophes are no markers", {"I\u2019m sure, I\u2019ll see."}, Formality::neutral},
        {"nothing", {"The report is attached."}, Formality::neutral},
    };
    for (const auto& [name, samples, formality] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ToneExtractor().extract(samples).formality, formality);
    }
}

TEST(ToneExtractor, SignoffsAreTheShortClosingLinesMostFrequentFirst)
{
    const std::string longClosing(50, 'x');
    const std::tuple<const char*, std::vector<std::string>, std::vector<std::string>> cases[] = {
        {"closing line of three samples first", {"A.\nBest", "B.\nCheers", "C.\n  Best \t", "D.\nBest\n\n"}, {"Best", "Cheers"}},
        {"at most three", {"a\nOne", "b\nTwo", "c\nThree", "d\nFour"}, {"One", "Two", "Three"}},
        {"50 characters is too long", {"a\n" + longClosing, "b\n" + longClosing.substr(1)}, {longClosing.substr(1)}},
        {"blank samples give none", {"", " \n\t\n"}, {}},
        {"other line ends", {"Text\r\nRegards\r\n", "Text\u2028Regards"}, {"Regards"}},
    };
    for (const auto& [name, samples, signoffs] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ToneExtractor().extract(samples).commonSignoffs, signoffs);
    }
}

TEST(ToneExtractor, IdiomsAreLongTwoWordPhrasesSeenThreeTimes)
{
    const std::tuple<const char*, std::vector<std::string>, std::vector<std::string>> cases[] = {
        {"three times", {"Circle back soon.", "We circle back.", "CIRCLE BACK!"}, {"circle back"}},
        {"twice is not enough", {"circle back", "circle back"}, {}},
        {"five characters never count", {"go on, go on, go on, go on"}, {}},
        {"most frequent first, at most five",
            {"aa bbbbb cc ddddd ee fffff gg hhhhh ii jjjjj kk lllll", "aa bbbbb cc ddddd ee fffff gg hhhhh ii jjjjj kk lllll",
                "aa bbbbb cc ddddd ee fffff gg hhhhh ii jjjjj kk lllll", "ii jjjjj"},
            {"ii jjjjj", "aa bbbbb", "bbbbb cc", "cc ddddd", "ddddd ee"}},
    };
    for (const auto& [name, samples, idioms] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ToneExtractor().extract(samples).idioms, idioms);
    }
}

TEST(ToneExtractor, DescribesLengthToneAndSignoff)
{
    EXPECT_EQ(ToneExtractor().extract({}), ToneProfile{});

    // n words: n - 1 on a line, then the closing line "Best".
    auto closedWith = [](int n) {
        std::string text;
        for (int i = 1; i < n; ++i)
            text += "w" + std::to_string(i) + " ";
        return text + "\nBest";
    };
    const std::string best = " typically signs off with \"Best\".";
    const std::tuple<const char*, std::vector<std::string>, double, std::string> cases[] = {
        {"blank samples", {"  ", "\n"}, 0, "User writes very brief sentences, uses a neutral, professional tone."},
        {"7 words", {closedWith(7)}, 7, "User writes very brief sentences, uses a neutral, professional tone" + best},
        {"8 words", {closedWith(8)}, 8, "User writes concise sentences, uses a neutral, professional tone" + best},
        {"10 words", {closedWith(10)}, 10, "User writes concise sentences, uses a neutral, professional tone" + best},
        {"15 words", {closedWith(15)}, 15, "User writes concise sentences, uses a neutral, professional tone" + best},
        {"16 words", {closedWith(16)}, 16, "User writes longer, more detailed sentences, uses a neutral, professional tone" + best},
        {"sentences across samples", {"a b c. d e f g h!", "x y?"}, 10.0 / 3.0,
            "User writes very brief sentences, uses a neutral, professional tone typically signs off with \"a b c. d e f g h!\"."},
        {"casual", {"Hey, thanks\nyeah"}, 3,
            "User writes very brief sentences, uses a casual and conversational tone typically signs off with \"yeah\"."},
        {"formal", {"Dear Ana, kindly review\nSincerely"}, 5,
            "User writes very brief sentences, uses a formal tone typically signs off with \"Sincerely\"."},
    };
    for (const auto& [name, samples, average, description] : cases) {
        SCOPED_TRACE(name);
        const auto profile = ToneExtractor().extract(samples);
        EXPECT_DOUBLE_EQ(profile.averageSentenceLength, average);
        EXPECT_EQ(profile.description, description);
    }
}

TEST(ToneProfile, ReadsAndWritesAllFiveKeys)
{
    const ToneProfile profile{9.5, Formality::casual, {"Cheers"}, {"circle back"}, "User writes concise sentences."};
    const Json json = profile;
    EXPECT_EQ(json.dump(), R"({"averageSentenceLength":9.5,"formality":"casual","commonSignoffs":["Cheers"],)"
                           R"("idioms":["circle back"],"description":"User writes concise sentences."})");
    EXPECT_EQ(json.get<ToneProfile>(), profile);
    EXPECT_EQ(Json::parse(R"({"averageSentenceLength":9,"formality":"formal","commonSignoffs":[],"idioms":[],"description":""})")
                  .get<ToneProfile>()
                  .averageSentenceLength,
        9.0);

    for (const char* broken : {
             R"({"formality":"casual","commonSignoffs":[],"idioms":[],"description":""})",
             R"({"averageSentenceLength":1,"formality":"chatty","commonSignoffs":[],"idioms":[],"description":""})",
             R"({"averageSentenceLength":1,"formality":"casual","commonSignoffs":[3],"idioms":[],"description":""})",
             R"({"averageSentenceLength":"9","formality":"casual","commonSignoffs":[],"idioms":[],"description":""})",
             R"({"averageSentenceLength":1,"formality":"casual","commonSignoffs":[],"idioms":[]})",
         }) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(Json::parse(broken).get<ToneProfile>(), platform::JsonError);
    }
}
