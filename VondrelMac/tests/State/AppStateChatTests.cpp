#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelCore/AI/PromptTemplates.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGAssembler.h"
#include "VondrelCore/Testing/KeywordEmbedder.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

// The texts of a conversation, oldest first.
std::vector<std::string> textsOf(const std::vector<ChatMessage>& messages)
{
    std::vector<std::string> texts;
    for (const auto& message : messages)
        texts.push_back((message.role == ChatMessage::Role::user ? "you: " : "ai: ") + message.text);
    return texts;
}

} // namespace

// Chats over meetings indexed with a keyword embedder; the model answers
// "answer to " + the question.
class AppStateChat : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        MeetingKnowledgeTest::SetUp();
        retrievalIndexing = true;
        fs::create_directories(folder / "embedder");
        makeEmbeddingService = [this](const std::string&) {
            return EmbeddingService::fromModelURL(folder / "embedder",
                {nullptr, [this](const fs::path&) -> std::shared_ptr<const TextEmbedder> {
                     if (embeddingFailure)
                         throw std::runtime_error(*embeddingFailure);
                     return std::make_shared<testsupport::KeywordEmbedder>(
                         std::vector<std::string>{"budget", "hire", "launch"});
                 }});
        };
        model->answer = [](const ScriptedModel::Call& call) { return "answer to " + call.prompt; };
    }

    // Two meetings, both in the library and (unless told otherwise) indexed.
    std::unique_ptr<AppState> stateWithMeetings(bool indexed = true)
    {
        auto state = makeStateWithModel();
        addMeeting(*state, budget, {spokenTurn(0, "00:05", "The budget is tight."), spokenTurn(1, "00:40", "Agreed.")},
            {{0, "Host"}});
        addMeeting(*state, hiring, {spokenTurn(0, "00:02", "We will hire two people."), spokenTurn(1, "00:09", "And the budget?")});
        if (indexed) {
            for (const auto& entry : {budget, hiring})
                state->knowledge().indexRecordingForRAG({entry.id, entry.title, entry.date, state->library().transcriptByRecording().at(entry.id)});
            EXPECT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        }
        state->library().setActiveRecordingID(budget.id);
        return state;
    }

    std::optional<std::string> embeddingFailure;
    const RecordingDisplay budget = meetingEntry("Budget review", 762707100);
    const RecordingDisplay hiring = meetingEntry("Hiring sync", 762793500);
};

TEST_F(AppStateChat, EveryOutcomeIsOneReplyInTheConversation)
{
    struct Case {
        const char* name;
        ChatScope scope = ChatScope::thisMeeting;
        std::string input = "What about the budget?";
        bool open = true;
        bool offline = false;
        AISummaryModel summaryModel = AISummaryModel::localBest;
        bool modelRunning = true;
        bool transcript = true;
        bool indexed = true;
        bool retrieval = true;
        std::optional<std::string> modelFailure;
        std::optional<std::string> embeddingFailure;
        // Expected.
        std::vector<std::string> conversation;
        std::string inputAfter;
        size_t modelCalls = 0;
        bool chattingSet = true;
        bool cited = false;
    };
    const std::string asked = "you: What about the budget?";
    const std::vector<Case> cases{
        {.name = "blank input", .input = " \t  ", .conversation = {}, .inputAfter = " \t  ", .chattingSet = false},
        {.name = "no open recording", .open = false, .conversation = {}, .inputAfter = "What about the budget?",
            .chattingSet = false},
        {.name = "surrounding blanks are trimmed", .input = "\t What about the budget? ",
            .conversation = {asked, "ai: answer to What about the budget?"}, .modelCalls = 1},
        {.name = "offline with a cloud model", .offline = true, .summaryModel = AISummaryModel::haiku,
            .conversation = {asked, "ai: Offline mode is active. Switch to a local model or disable offline mode to chat."},
            .chattingSet = false},
        {.name = "offline with a local model", .offline = true,
            .conversation = {asked, "ai: answer to What about the budget?"}, .modelCalls = 1},
        {.name = "no transcript", .transcript = false, .conversation = {asked, "ai: No transcript available yet."}},
        {.name = "model not running", .modelRunning = false,
            .conversation = {asked, "ai: Sorry, I couldn't answer: " + noLocalModelText()}},
        {.name = "generation fails", .modelFailure = "connection reset",
            .conversation = {asked, "ai: Sorry, I couldn't answer: connection reset"}, .modelCalls = 1},
        {.name = "all meetings, empty index", .scope = ChatScope::allMeetings, .indexed = false,
            .conversation = {asked, "ai: No indexed meetings found."}},
        {.name = "all meetings, embedding model fails", .scope = ChatScope::allMeetings, .indexed = false,
            .embeddingFailure = "model.safetensors is damaged",
            .conversation = {asked, "ai: Sorry, I couldn't answer: model.safetensors is damaged"}},
        {.name = "all meetings, model not running", .scope = ChatScope::allMeetings, .modelRunning = false,
            .conversation = {asked, "ai: Sorry, I couldn't answer: " + noLocalModelText()}},
        {.name = "all meetings without retrieval", .scope = ChatScope::allMeetings, .retrieval = false,
            .conversation = {asked, "ai: Cross-meeting search requires macOS 15 or later."}},
        {.name = "all meetings", .scope = ChatScope::allMeetings,
            .conversation = {asked, "ai: answer to What about the budget?"}, .modelCalls = 1, .cited = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model = std::make_shared<ScriptedModel>();
        server = model;
        model->answer = [](const ScriptedModel::Call& call) { return "answer to " + call.prompt; };
        model->failure = c.modelFailure;
        embeddingFailure = std::nullopt;
        retrievalIndexing = c.retrieval;
        fs::remove_all(folder / "support");
        auto state = stateWithMeetings(c.indexed && c.retrieval);
        embeddingFailure = c.embeddingFailure;
        if (!c.transcript)
            state->library().setTranscriptByRecording({});
        if (!c.modelRunning)
            model->stopServer();
        state->settings().setAISummaryModel(c.summaryModel);
        state->settings().setOfflineMode(c.offline);
        state->knowledge().setChatScope(c.scope);
        if (!c.open)
            state->library().setActiveRecordingID(std::nullopt);
        state->knowledge().setChatInput(c.input);
        int chattingChanges = 0;
        QObject::connect(&state->knowledge(), &KnowledgeArea::isChattingChanged, [&] { ++chattingChanges; });

        state->knowledge().sendChatMessage();
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        const auto chats = state->knowledge().chatByRecording();
        const auto conversation = chats.contains(budget.id) ? textsOf(chats.at(budget.id)) : std::vector<std::string>{};
        EXPECT_EQ(conversation, c.conversation);
        EXPECT_FALSE(chats.contains(hiring.id));
        EXPECT_EQ(state->knowledge().chatInput(), c.inputAfter);
        EXPECT_EQ(model->callsSoFar().size(), c.modelCalls);
        EXPECT_FALSE(state->knowledge().isChatting());
        EXPECT_EQ(chattingChanges, c.chattingSet ? 2 : 0);
        for (const auto& message : chats.contains(budget.id) ? chats.at(budget.id) : std::vector<ChatMessage>{})
            EXPECT_EQ(message.citations.has_value(), c.cited && message.role == ChatMessage::Role::assistant)
                << message.text;
    }
}

TEST_F(AppStateChat, TheModelGetsTheFilledTemplatesAndTheTokenLimitOfEachScope)
{
    auto state = stateWithMeetings();
    state->knowledge().setChatInput("Who will we hire?");
    state->knowledge().sendChatMessage();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    state->knowledge().setChatScope(ChatScope::allMeetings);
    state->knowledge().setChatInput("Who will we hire?");
    state->knowledge().sendChatMessage();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));

    const auto calls = model->callsSoFar();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].system,
        PromptTemplates::fill(PromptTemplates::meetingQA,
            {{"TRANSCRIPT", "[00:05 Host] The budget is tight.\n[00:40 Speaker 2] Agreed."}, {"QUERY", "Who will we hire?"}}));
    EXPECT_EQ(calls[0].prompt, "Who will we hire?");
    EXPECT_EQ(calls[0].maxTokens, 1024);

    const auto context = RAGAssembler::retrieve(
        "Who will we hire?", *state->knowledge().embeddingService(), *state->knowledge().vectorStore(), *state->knowledge().chunkStore(), 10, SIZE_MAX);
    ASSERT_FALSE(context.chunks.empty());
    EXPECT_EQ(calls[1].system,
        PromptTemplates::fill(PromptTemplates::ragQA, {{"CONTEXT", context.formattedPrompt}, {"QUERY", "Who will we hire?"}}));
    EXPECT_NE(calls[1].system.find("We will hire two people."), std::string::npos);
    EXPECT_EQ(calls[1].prompt, "Who will we hire?");
    EXPECT_EQ(calls[1].maxTokens, 2048);
}

TEST_F(AppStateChat, AnAllMeetingsAnswerCitesEverySourceInTagOrder)
{
    auto state = stateWithMeetings();
    state->knowledge().setChatScope(ChatScope::allMeetings);
    // "hire" ranks the hiring meeting first; "budget" reaches both.
    state->knowledge().setChatInput("hire hire budget");
    state->knowledge().sendChatMessage();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));

    const auto& messages = state->knowledge().chatByRecording().at(budget.id);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].role, ChatMessage::Role::assistant);
    const std::vector<ChatMessage::Citation> expected{
        {hiring.id, hiring.title, hiring.date, "[src-0]"}, {budget.id, budget.title, budget.date, "[src-1]"}};
    EXPECT_EQ(messages[1].citations, expected);
}

TEST_F(AppStateChat, AnswersLandWhereTheyWereAskedAndOverlappingQuestionsAllGetOne)
{
    auto state = stateWithMeetings(false);
    model->holdAnswers = true;
    state->knowledge().setChatInput("First?");
    state->knowledge().sendChatMessage();
    state->library().setActiveRecordingID(hiring.id);
    state->knowledge().setChatInput("Second?");
    state->knowledge().sendChatMessage();
    ASSERT_TRUE(model->waitForCalls(2));
    EXPECT_TRUE(state->knowledge().isChatting());
    EXPECT_TRUE(state->knowledge().isChattingAbout(budget.id));
    EXPECT_TRUE(state->knowledge().isChattingAbout(hiring.id));

    // Either answer may come first; it ends its own meeting's wait alone.
    model->release();
    ASSERT_TRUE(testsupport::turnEventLoopUntil(
        [&] { return !state->knowledge().isChattingAbout(budget.id) || !state->knowledge().isChattingAbout(hiring.id); }));
    EXPECT_NE(state->knowledge().isChattingAbout(budget.id), state->knowledge().isChattingAbout(hiring.id))
        << "the other meeting still waits";
    EXPECT_TRUE(state->knowledge().isChatting());
    model->release();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_EQ(textsOf(state->knowledge().chatByRecording().at(budget.id)), (std::vector<std::string>{"you: First?", "ai: answer to First?"}));
    EXPECT_EQ(textsOf(state->knowledge().chatByRecording().at(hiring.id)),
        (std::vector<std::string>{"you: Second?", "ai: answer to Second?"}));
    EXPECT_FALSE(state->knowledge().isChatting());
}
