/*
 * Runs the chat's actions against an AppState with two meetings and a scripted model, then checks
 * the conversations, the active recording and the message list. A question is put in the chat
 * input, ask sends it for a page given by its id text, and the answer arrives from background work
 * that a test has to wait for. The page and the active recording are separate and often differ
 * here, which shows which of the two an action follows. Rows of a table share one state, so each
 * row sets again what it depends on.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelMac/Chat/ChatRules.h"
#include "VondrelMac/Knowledge/ChatMessageListModel.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

// Flattens a conversation into "you: " and "ai: " lines so that a whole exchange can be compared
// at once. A meeting with no entry gives an empty list, the same as an entry without messages, so
// callers that care about the difference look at the map itself.
std::vector<std::string> chatStateTexts(const KnowledgeArea& knowledge, const Uuid& recordingID)
{
    std::vector<std::string> texts;
    const auto chat = knowledge.chatByRecording().find(recordingID);
    if (chat == knowledge.chatByRecording().end())
        return texts;
    for (const auto& message : chat->second)
        texts.push_back((message.role == ChatMessage::Role::user ? "you: " : "ai: ") + message.text);
    return texts;
}

// ChatRules and the scope choice take a meeting's id as text, while the library and the
// conversations are keyed by Uuid.
QString chatStateID(const Uuid& id)
{
    return QString::fromStdString(id.toString());
}

} // namespace

// The chat's actions on a state of two meetings whose model answers
// "answer to " + the question.
class ChatStateTest : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        MeetingKnowledgeTest::SetUp();
        // The answer repeats the question, so a test can tell which question it belongs to: "And
        // now?" comes back as "answer to And now?".
        model->answer = [](const ScriptedModel::Call& call) { return "answer to " + call.prompt; };
        state = makeStateWithModel();
        addMeeting(*state, budget, {spokenTurn(0, "00:05", "The budget is tight.")});
        addMeeting(*state, hiring, {spokenTurn(0, "00:02", "We will hire two people.")});
        rules = std::make_unique<ChatRules>(state->libraryArea(), state->knowledgeArea());
    }

    KnowledgeArea& knowledge() { return state->knowledge(); }

    std::unique_ptr<AppState> state;
    // Declared after state, so it is destroyed before the state whose areas it was made from.
    std::unique_ptr<ChatRules> rules;
    const RecordingDisplay budget = meetingEntry("Budget review", 762707100);
    const RecordingDisplay hiring = meetingEntry("Hiring sync", 762793500);
};

TEST_F(ChatStateTest, AskingMakesThePageActiveAndSendsUnlessTheQuestionIsBlank)
{
    // question is the text expected to reach the model. " budget " is sent as "budget", while a
    // lone line break is not blank and goes out unchanged, so its answer ends in the line break
    // too.
    const struct {
        const char* name;
        QString input;
        bool asks;
        std::string question;
    } cases[] = {
        {"spaces", "   ", false, {}},
        {"tabs", "\t\t", false, {}},
        {"no-break spaces", QString::fromUtf8("\u00A0 \u00A0"), false, {}},
        {"a word between spaces", " budget ", true, "budget"},
        {"a line break", "\n", true, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hiring is active and budget is the page, so the active recording shows whether ask took
        // effect. The conversations are emptied because an exchange left by the row before would
        // break the exact comparison below.
        state->library().setActiveRecordingID(hiring.id);
        knowledge().setChatByRecording({});
        knowledge().setChatInputText(c.input);

        EXPECT_EQ(rules->ask(chatStateID(budget.id)), c.asks);
        if (!c.asks) {
            EXPECT_EQ(state->library().activeRecordingID(), hiring.id) << "nothing changes";
            EXPECT_TRUE(knowledge().chatByRecording().empty());
            continue;
        }
        EXPECT_EQ(state->library().activeRecordingID(), budget.id);
        // The input is already empty when ask returns, before the answer is waited for.
        EXPECT_TRUE(knowledge().chatInput().empty());
        // Without this wait the comparison could find the question with no answer yet.
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(chatStateTexts(knowledge(), budget.id), (std::vector<std::string>{"you: " + c.question, "ai: answer to " + c.question}));
        // The exchange is filed under the page's meeting, although hiring was the active one when
        // ask was called.
        EXPECT_FALSE(knowledge().chatByRecording().contains(hiring.id));
    }
}

TEST_F(ChatStateTest, AskingFromTheBarExpandsTheConversationAndFromAPanelNever)
{
    // Asking from the bar sets the expanded flag rather than flipping it, so the second row stays
    // expanded. From a panel the flag stays as it was, even when it is false.
    const struct {
        const char* event;
        const char* mode;
        bool expanded;
        bool expandedAfter;
    } cases[] = {
        {"askFromBar", "bottom", false, true},
        {"askFromBar", "bottom", true, true},
        {"askFromPanel", "sidebar", true, true},
        {"askFromPanel", "full", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " in " + c.mode);
        knowledge().setChatInputText("Who hires?");
        ASSERT_TRUE(rules->ask(chatStateID(hiring.id)));
        EXPECT_EQ(ChatRules::layoutAfter(c.event, c.mode, c.expanded).value("inlineChatExpanded").toBool(), c.expandedAfter);
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        // The rows share one conversation, which grows by a question and an answer each time, so
        // only its end belongs to this row. An unanswered question would leave a "you: " line
        // there.
        EXPECT_EQ(chatStateTexts(knowledge(), hiring.id).back(), "ai: answer to Who hires?");
    }
}

TEST_F(ChatStateTest, ACitationMakesTheCitedMeetingActiveBeforeItOpens)
{
    state->library().setActiveRecordingID(budget.id);
    // The window opens what the call returns, so the active recording is set by then.
    const QString opened = rules->openCitation(chatStateID(hiring.id));
    EXPECT_EQ(state->library().activeRecordingID(), hiring.id);
    EXPECT_EQ(opened, chatStateID(hiring.id)) << "the window opens the cited meeting";

    // A meeting no longer in the library is still what the window is told to open.
    const Uuid gone = Uuid::random();
    EXPECT_EQ(rules->openCitation(chatStateID(gone)), chatStateID(gone));
    // The id is not checked against the library first, so code that reads the active recording
    // cannot assume that it has an entry.
    EXPECT_EQ(state->library().activeRecordingID(), gone);
}

TEST_F(ChatStateTest, AScopeChangeClearsThePagesConversationAndDropsItsLateAnswer)
{
    // Hiring already has a conversation; budget's question waits for its answer.
    knowledge().setChatByRecording({{hiring.id, {{Uuid::random(), ChatMessage::Role::user, "Who?", std::nullopt},
                                                    {Uuid::random(), ChatMessage::Role::assistant, "Two people.", std::nullopt}}}});
    // The model keeps its answer back until release(), which makes the answer late on purpose
    // instead of leaving that to timing.
    model->holdAnswers = true;
    knowledge().setChatInputText("What about the budget?");
    ASSERT_TRUE(rules->ask(chatStateID(budget.id)));
    // The question has to be with the model before the scope changes, or there would be no answer
    // under way to drop.
    ASSERT_TRUE(model->waitForCalls(1));
    ASSERT_TRUE(knowledge().isChatting());
    // The active recording moved on; the picker that changes is budget's page's.
    state->library().setActiveRecordingID(hiring.id);

    knowledge().chooseChatScope("All Meetings", chatStateID(budget.id));
    EXPECT_EQ(knowledge().chatScope(), ChatScope::allMeetings);
    EXPECT_TRUE(chatStateTexts(knowledge(), budget.id).empty()) << "the page's conversation empties";
    EXPECT_EQ(chatStateTexts(knowledge(), hiring.id), (std::vector<std::string>{"you: Who?", "ai: Two people."}))
        << "another meeting's stays, though it is the active one";

    model->release();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    // The end of the background work and the fall of the flag are waited for one after the other.
    // That the conversation is empty means something only once both have happened, since until
    // then an answer could still be added.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !knowledge().isChatting(); }));
    EXPECT_TRUE(chatStateTexts(knowledge(), budget.id).empty()) << "no answer without its question";

    // A question asked after the clear gets its answer again.
    model->holdAnswers = false;
    knowledge().setChatScope(ChatScope::thisMeeting);
    knowledge().setChatInputText("And now?");
    ASSERT_TRUE(rules->ask(chatStateID(budget.id)));
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !knowledge().isChatting(); }));
    // The exact list also shows that the question from before the clear, and its dropped answer,
    // did not come back.
    EXPECT_EQ(chatStateTexts(knowledge(), budget.id), (std::vector<std::string>{"you: And now?", "ai: answer to And now?"}));
}

TEST_F(ChatStateTest, ChoosingTheScopeAlreadyShownClearsNothing)
{
    knowledge().setChatByRecording({{budget.id, {{Uuid::random(), ChatMessage::Role::user, "Budget?", std::nullopt}}}});
    // The first is the scope already in force, the second names no scope. Both passes use the
    // conversation set above, so a clear in the first would show in the second as well.
    for (const char* scope : {"This Meeting", "Some Meetings"}) {
        knowledge().chooseChatScope(scope, chatStateID(budget.id));
        EXPECT_EQ(knowledge().chatScope(), ChatScope::thisMeeting) << scope;
        EXPECT_EQ(chatStateTexts(knowledge(), budget.id), std::vector<std::string>{"you: Budget?"}) << scope;
    }
    // Back and forth clears each time.
    knowledge().chooseChatScope("All Meetings", chatStateID(budget.id));
    EXPECT_TRUE(chatStateTexts(knowledge(), budget.id).empty());
}

TEST_F(ChatStateTest, TheListShowsTextVerbatimAndItsLastRowIsTheScrollTarget)
{
    auto* list = knowledge().chatMessageList();
    state->library().setActiveRecordingID(budget.id);
    // No page id has been set in this test, so the list follows the active recording, which has no
    // conversation yet.
    EXPECT_EQ(ChatRules::scrollRowForCount(list->count()), ChatRules::noRow);

    // Characters that Markdown would read as markup; the text role has to hand them on untouched.
    const std::string marked = "**x** and `y` # z";
    knowledge().setChatByRecording({{budget.id, {{Uuid::random(), ChatMessage::Role::user, marked, std::nullopt},
                                                    {Uuid::random(), ChatMessage::Role::assistant, "Yes.", std::nullopt}}}});
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->data(list->index(0), ChatMessageListModel::TextRole).toString().toStdString(), marked);
    EXPECT_EQ(ChatRules::scrollRowForCount(list->count()), 1);

    knowledge().clearChat(budget.id);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(ChatRules::scrollRowForCount(list->count()), ChatRules::noRow) << "an emptied list scrolls nowhere";
}

TEST_F(ChatStateTest, TheListShowsThePageOnScreenWhateverIsActive)
{
    auto* list = knowledge().chatMessageList();
    knowledge().setChatByRecording({{budget.id, {{Uuid::random(), ChatMessage::Role::user, "Budget?", std::nullopt}}},
        {hiring.id, {{Uuid::random(), ChatMessage::Role::user, "Who?", std::nullopt},
                        {Uuid::random(), ChatMessage::Role::assistant, "Two.", std::nullopt}}}});
    state->library().setActiveRecordingID(budget.id);
    ASSERT_EQ(list->count(), 1);

    // A page id wins over the active recording, which decides only when the page text is empty.
    // The counts tell the conversations apart: 1 row is budget's, 2 rows are hiring's, and 0 means
    // that neither a page nor an active recording is set.
    const struct {
        QString page;
        std::optional<Uuid> active;
        int rows;
    } cases[] = {
        {chatStateID(hiring.id), budget.id, 2},
        {chatStateID(hiring.id), std::nullopt, 2},
        {chatStateID(budget.id), hiring.id, 1},
        {"", hiring.id, 2},
        {"", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        knowledge().setChatRecordingIDText(c.page);
        state->library().setActiveRecordingID(c.active);
        EXPECT_EQ(knowledge().chatRecordingIDText(), c.page);
        EXPECT_EQ(list->count(), c.rows) << c.page.toStdString();
    }

    // An answer for the page on screen shows there while another meeting is active.
    knowledge().setChatRecordingIDText(chatStateID(budget.id));
    state->library().setActiveRecordingID(hiring.id);
    knowledge().appendAssistantMessage(budget.id, "Tight.");
    // Budget had one row, so index 1 is the appended answer. Had the list followed the active
    // meeting, the same index would read "Two.".
    EXPECT_EQ(list->data(list->index(1), ChatMessageListModel::TextRole).toString(), "Tight.");
}
