/*
 * Checks that recipe runs and chat answers stay with the meeting they were started on while the
 * user opens, uses or deletes another. Each row takes the same path: start work while the model
 * holds its answers, compare both pages, release the answers and compare again, do one more thing
 * and compare, then start afresh on the same folder. A page is reduced to a Shown value read from
 * the knowledge area, so anything that strays to the wrong meeting appears as a difference.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelMac/Records/Recipe.h"

#include <ostream>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

// What a meeting's page shows of the recipe and chat work: its recipe sheet's
// running card and result, its conversation and its thinking row.
struct Shown {
    bool recipeRuns = false;
    std::optional<std::string> result;
    std::vector<std::string> chat;
    bool thinking = false;

    // Compares every field, so a row's {} is a full claim: no run, no result, no messages and no
    // thinking row. A field that a row leaves out is checked against its default.
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a Shown when a
// comparison fails.
void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << "{recipeRuns " << shown.recipeRuns << ", result " << (shown.result ? '"' + *shown.result + '"' : "none")
         << ", chat [";
    for (const auto& text : shown.chat)
        *out << '"' << text << "\" ";
    *out << "], thinking " << shown.thinking << "}";
}

// Reads the state by meeting id and not through the page on screen, so A can be checked while B is
// open. A meeting without a conversation gives an empty chat.
Shown shownOn(const KnowledgeArea& knowledge, const Uuid& recordingID)
{
    Shown shown{knowledge.runningRecipeRecordingID() == recordingID, knowledge.recipeOutput(recordingID), {},
        knowledge.isChattingAbout(recordingID)};
    if (const auto chat = knowledge.chatByRecording().find(recordingID); chat != knowledge.chatByRecording().end())
        for (const auto& message : chat->second)
            shown.chat.push_back((message.role == ChatMessage::Role::user ? "you: " : "ai: ") + message.text);
    return shown;
}

const std::string budgetResult = "The budget is tight.";
const std::string hiringResult = "Two hires.";
// A refused run leaves this text as the result of the meeting it was asked for, so the rows expect
// it in B's result.
const std::string refusedOnB = "Another recipe is still running on \u201CBudget review\u201D. Run this one when it has finished.";

} // namespace

// Two meetings, A "Budget review" and B "Hiring sync", over a model that
// holds each answer until the row lets it go. Recipe runs answer from the
// meeting's transcript; chat answers "answer to " + the question.
class WorkOnAnotherMeeting : public MeetingKnowledgeTest {
protected:
    struct Meetings {
        std::unique_ptr<AppState> state;
        std::shared_ptr<ScriptedModel> model;
        RecordingDisplay a = meetingEntry("Budget review", 762707100);
        RecordingDisplay b = meetingEntry("Hiring sync", 762793500);

        KnowledgeArea& knowledge() { return state->knowledge(); }
        // The page on screen, as the window names it.
        void open(const RecordingDisplay& meeting)
        {
            state->library().setActiveRecordingID(meeting.id);
            knowledge().setChatRecordingIDText(QString::fromStdString(meeting.id.toString()));
        }
        void runOn(const RecordingDisplay& meeting) { knowledge().runRecipe(recipe, meeting.id); }
        // sendChatMessage takes no meeting: the question goes to the one named by open, so open
        // has to come first.
        void askOn(const RecordingDisplay& meeting, const std::string& question)
        {
            open(meeting);
            knowledge().setChatInput(question);
            knowledge().sendChatMessage();
        }

        const Recipe recipe{Uuid::random(), "Gist", "star", "The gist of {{TRANSCRIPT}}", "Mine", false,
            platform::dateFromSecondsSinceReferenceDate(3600)};
    };

    Meetings meetings()
    {
        // Each row on a library of its own, with its own held model.
        fs::remove_all(recordingsFolder());
        model = std::make_shared<ScriptedModel>();
        server = model;
        // With answers held, a run or question stays pending until release, which lets a row look
        // at both pages in the middle of the work.
        model->holdAnswers = true;
        model->answer = [](const ScriptedModel::Call& call) {
            // The system prompt tells a recipe run from a chat question. The search is for
            // lower-case "budget", which stands in A's transcript but not in B's, so a run given
            // the wrong transcript would return the wrong result.
            if (call.system == "You are a meeting analysis assistant. Follow the recipe instructions precisely.")
                return call.prompt.find("budget") != std::string::npos ? budgetResult : hiringResult;
            return "answer to " + call.prompt;
        };
        Meetings m;
        m.model = model;
        m.state = makeStateWithModel();
        addMeeting(*m.state, m.a, {spokenTurn(0, "00:05", "The budget is tight.")});
        addMeeting(*m.state, m.b, {spokenTurn(0, "00:02", "We will hire two people.")});
        // Both meetings must be on disk before the row begins, because the fresh start at its end
        // can only find what was saved.
        m.state->library().save();
        m.state->library().finishSavingLibrary();
        return m;
    }
};

TEST_F(WorkOnAnotherMeeting, EachMeetingShowsOnlyItsOwnRunsResultsAndAnswers)
{
    struct Row {
        const char* name;
        // Starts A's held work and what overlaps it; leaves the user somewhere.
        std::function<void(Meetings&)> overlap;
        Shown aWhileHeld, bWhileHeld;
        Shown aAfter, bAfter;
        // What the user does once A's work is done, and what both show then.
        std::function<void(Meetings&)> then;
        Shown aFinally, bFinally;
        // Says whether A should be gone, both right after the row's work and after the fresh
        // start.
        bool aDeleted = false;
    };
    const std::vector<Row> rows{
        {.name = "a recipe run on A while the user moves to B",
            .overlap = [](Meetings& m) {
                m.open(m.a);
                m.runOn(m.a);
                m.open(m.b);
            },
            .aWhileHeld = {.recipeRuns = true},
            .bWhileHeld = {},
            .aAfter = {.result = budgetResult},
            .bAfter = {},
            .then = [](Meetings& m) { m.open(m.a); },
            .aFinally = {.result = budgetResult},
            .bFinally = {}},
        {.name = "a recipe on A and another on B at once",
            .overlap = [](Meetings& m) {
                // Only one recipe runs at a time. B's request is turned down and not queued, so B
                // keeps the refusal after A has finished, until the user runs the recipe again.
                m.open(m.a);
                m.runOn(m.a);
                m.open(m.b);
                m.runOn(m.b);
            },
            .aWhileHeld = {.recipeRuns = true},
            .bWhileHeld = {.result = refusedOnB},
            .aAfter = {.result = budgetResult},
            .bAfter = {.result = refusedOnB},
            .then = [](Meetings& m) {
                // Later answers must come at once. If they were still held, the wait after this
                // step would run into its 10 s limit.
                m.model->holdAnswers = false;
                m.runOn(m.b);
            },
            .aFinally = {.result = budgetResult},
            .bFinally = {.result = hiringResult}},
        {.name = "a chat question on A, then B opened",
            .overlap = [](Meetings& m) {
                m.askOn(m.a, "Is the budget tight?");
                m.open(m.b);
            },
            .aWhileHeld = {.chat = {"you: Is the budget tight?"}, .thinking = true},
            .bWhileHeld = {},
            .aAfter = {.chat = {"you: Is the budget tight?", "ai: answer to Is the budget tight?"}},
            .bAfter = {},
            .then = [](Meetings& m) {
                m.model->holdAnswers = false;
                m.askOn(m.b, "Who do we hire?");
            },
            .aFinally = {.chat = {"you: Is the budget tight?", "ai: answer to Is the budget tight?"}},
            .bFinally = {.chat = {"you: Who do we hire?", "ai: answer to Who do we hire?"}}},
        {.name = "A deleted while its recipe runs",
            .overlap = [](Meetings& m) {
                // Gives B a result beforehand, to show that deleting A and dropping A's late
                // answer leave B's alone.
                m.knowledge().setRecipeOutput(m.b.id, "B's earlier result");
                m.open(m.a);
                m.runOn(m.a);
                m.open(m.b);
                ASSERT_TRUE(m.state->library().deleteRecording(m.a.id));
            },
            // The run goes on (one at a time) but nothing shows it.
            .aWhileHeld = {.recipeRuns = true},
            .bWhileHeld = {.result = "B's earlier result"},
            .aAfter = {},
            .bAfter = {.result = "B's earlier result"},
            .then = [](Meetings& m) {
                m.model->holdAnswers = false;
                m.runOn(m.b);
            },
            .aFinally = {},
            .bFinally = {.result = hiringResult},
            .aDeleted = true},
        {.name = "A deleted while its chat answer is pending",
            .overlap = [](Meetings& m) {
                // The deletion removes A's conversation at once, while its thinking mark stays
                // until the pending answer comes in. That answer is then dropped and does not
                // start a new conversation for the deleted meeting.
                m.askOn(m.a, "Is the budget tight?");
                m.open(m.b);
                ASSERT_TRUE(m.state->library().deleteRecording(m.a.id));
            },
            .aWhileHeld = {.thinking = true},
            .bWhileHeld = {},
            .aAfter = {},
            .bAfter = {},
            .then = [](Meetings&) {},
            .aFinally = {},
            .bFinally = {},
            .aDeleted = true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto m = meetings();
        row.overlap(m);
        // The call is made in the background. Waiting until the model has received it makes sure
        // that the pages are compared while the work is really pending.
        ASSERT_TRUE(model->waitForCalls(1));
        EXPECT_EQ(shownOn(m.knowledge(), m.a.id), row.aWhileHeld);
        EXPECT_EQ(shownOn(m.knowledge(), m.b.id), row.bWhileHeld);
        // In the row with two recipes a second call here would mean that B's run was started after
        // all.
        EXPECT_EQ(model->callsSoFar().size(), 1u) << "a refused run asks nothing";

        model->release();
        // Release only lets the answers go; the results are stored by background work, so the
        // pages are read after it has ended.
        ASSERT_TRUE(m.state->waitForBackgroundWork(std::chrono::seconds(10)));
        ASSERT_FALSE(m.knowledge().isRunningRecipe());
        ASSERT_FALSE(m.knowledge().isChatting());
        EXPECT_EQ(shownOn(m.knowledge(), m.a.id), row.aAfter);
        EXPECT_EQ(shownOn(m.knowledge(), m.b.id), row.bAfter);

        row.then(m);
        ASSERT_TRUE(m.state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(shownOn(m.knowledge(), m.a.id), row.aFinally);
        EXPECT_EQ(shownOn(m.knowledge(), m.b.id), row.bFinally);
        // Asks the running program first; the same question after the fresh start shows that the
        // deletion also reached the disk.
        EXPECT_EQ(m.state->library().hasRecording(m.a.id), !row.aDeleted);

        // Results, runs and answers live in memory: a fresh start shows none
        // of them, and a meeting deleted meanwhile stays gone.
        m.state->library().finishSavingLibrary();
        // The old program is destroyed before a new one is made on the same folder, so the two
        // never use it at once.
        m.state.reset();
        m.state = makeState();
        m.state->startUp();
        // The library loads while the event loop turns. Asking for a recording before loading has
        // ended could miss one that is there.
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !m.state->library().isLoadingLibrary(); }));
        EXPECT_EQ(m.state->library().hasRecording(m.a.id), !row.aDeleted);
        EXPECT_TRUE(m.state->library().hasRecording(m.b.id));
        // An empty page is expected in every row, whether or not A was deleted.
        EXPECT_EQ(shownOn(m.knowledge(), m.a.id), Shown{});
        EXPECT_EQ(shownOn(m.knowledge(), m.b.id), Shown{});
    }
}
