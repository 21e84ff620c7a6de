#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/Testing/TinyBert.h"
#include "Platform/Values/Json.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelMac/tests/State/PdfReading.h"
#include "VondrelMac/tests/State/ReadingAnthropic.h"

#include <QUrl>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;

namespace {

// Its own Hub id keeps its fetched copy apart from other tests' copies.
const std::string kEmbeddingRepo = "vondrel-tests/bag-of-words-e2e";

} // namespace

using AppStateKnowledge = MeetingKnowledgeTest;

TEST_F(AppStateKnowledge, AllMeetingsChatOverIndexedMeetingsThenExportsAndAFollowUpEmail)
{
    platform::testsupport::TinyBert bert;
    bert.bagOfWords = true;
    platform::testsupport::LoopbackHub hub{{.security = platform::LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}}};
    hub.addFolder(kEmbeddingRepo, bert.write(folder / "bert"));
    const fs::path fetched = platform::HubClient::defaultDownloadBase() / "models" / kEmbeddingRepo;
    fs::remove_all(fetched);
    retrievalIndexing = true;
    makeEmbeddingService = [](const std::string&) { return std::make_shared<EmbeddingService>(kEmbeddingRepo); };
    ReadingAnthropic anthropic("launch");
    variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-e2e";

    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    const auto budget = meetingEntry("Budget review", 762707100);
    const auto launch = meetingEntry("Launch planning", 762793500);
    addMeeting(*state, budget, {spokenTurn(0, "00:03", "the budget review"), spokenTurn(1, "00:10", "we will plan the quarter")},
        {{0, "Dana"}});
    addMeeting(*state, launch, {spokenTurn(0, "00:02", "the launch date is next week"), spokenTurn(1, "00:08", "we will ship")},
        {{1, "Sam"}}, NotesContent{"- ship it", std::string("## Decisions\n- Launch next week"), std::nullopt});
    for (const auto& entry : {budget, launch})
        state->knowledge().indexRecordingForRAG({entry.id, entry.title, entry.date, state->library().transcriptByRecording().at(entry.id)});
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(30)));
    EXPECT_GT(hub.requestsFor("/resolve/main/model.safetensors"), 0u);

    state->library().setActiveRecordingID(budget.id);
    state->knowledge().setChatScope(ChatScope::allMeetings);
    state->knowledge().setChatInput("the launch date?");
    state->knowledge().sendChatMessage();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(30)));
    const auto& conversation = state->knowledge().chatByRecording().at(budget.id);
    ASSERT_EQ(conversation.size(), 2u);
    EXPECT_EQ(conversation[1].text, "The launch is next week [src-0].");
    ASSERT_TRUE(conversation[1].citations);
    ASSERT_FALSE(conversation[1].citations->empty());
    EXPECT_EQ(conversation[1].citations->front(), (ChatMessage::Citation{launch.id, launch.title, launch.date, "[src-0]"}));
    const auto asked = platform::parseJson(anthropic.server.requests().back().body);
    EXPECT_EQ(asked.at("max_tokens"), 2048);
    EXPECT_EQ(asked.at("messages").at(0).at("content"), "the launch date?");

    state->library().setActiveRecordingID(launch.id);
    panel->answer = folder / "exports" / "launch.md";
    state->knowledge().exportMarkdown();
    EXPECT_EQ(state->sheets().alertMessage(), "Exported to launch.md");
    const std::string markdown = platform::readFile(folder / "exports" / "launch.md");
    EXPECT_EQ(markdown, state->knowledge().markdownDocument(launch, launch.id));
    EXPECT_NE(markdown.find("**Sam** (00:08): we will ship\n\n"), std::string::npos);
    panel->answer = folder / "exports" / "launch.pdf";
    state->knowledge().exportPDF();
    EXPECT_EQ(state->sheets().alertMessage(), "Exported PDF to launch.pdf");
    const auto pdf = readPdf(platform::readFile(folder / "exports" / "launch.pdf"));
    ASSERT_EQ(pdf.pages.size(), 1u);
    // The PDF shows the turn formatted: the name bold, without its marks
    // (the reader ends a line where the font changes).
    std::string shown = pdf.pages[0].text;
    std::erase(shown, '\n');
    EXPECT_NE(shown.find("Sam (00:08): we will ship"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("**"), std::string::npos) << shown;

    state->sheets().setAlertMessage(std::nullopt);
    state->knowledge().draftFollowUpEmail();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(30)));
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_EQ(mailClient->urlsSoFar(),
        std::vector<std::string>{"mailto:?subject=Launch%20next%20week&body=Hi%20team,%0A%0AThe%20launch%20date%20is%20next%20week."});
    const auto drafted = platform::parseJson(anthropic.server.requests().back().body);
    EXPECT_NE(drafted.at("system").at(0).at("text").get<std::string>().find("[00:08 Sam] we will ship"), std::string::npos);
    fs::remove_all(fetched);
}
