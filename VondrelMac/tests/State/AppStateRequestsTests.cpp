/*
 * Checks that work asked for by recording id stays with that recording: regenerating notes, making
 * notes for two recordings at once and drafting a follow-up email. The fixture adds two meetings
 * and selects the budget one, so work that followed the selection instead of the id would show.
 * The scripted model can hold its answers until `release`, which lets a test act while a
 * generation is under way. The meeting title in the system prompt tells which recording a call was
 * for.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "Platform/Concurrency/Task.h"
#include "VondrelCore/Records/NotesContent.h"

#include <atomic>

using namespace vondrel;
using namespace vondrel::test;

class AppStateRequests : public MeetingKnowledgeTest {
protected:
    void SetUp() override
    {
        MeetingKnowledgeTest::SetUp();
        state = makeStateWithModel();
        // Neither meeting is given notes here, so an entry in notesByRecording later on means that
        // notes were made for it during the test.
        for (const auto& meeting : {budget, hiring})
            addMeeting(*state, meeting, {spokenTurn(0, "00:00", "We agreed to ship the " + meeting.title + " on Friday."),
                                            spokenTurn(1, "00:10", "Dana owns the slides for the board.")});
        state->library().setActiveRecordingID(budget.id);
    }

    const RecordingDisplay budget = meetingEntry("budget review");
    const RecordingDisplay hiring = meetingEntry("hiring plan");
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateRequests, NotesAreRegeneratedForTheRecordingAskedForAndOnlyOnceAtATime)
{
    // Held so that the first regeneration is still running when the second request arrives.
    model->holdAnswers = true;
    model->answer = [](const ScriptedModel::Call&) { return std::string("## Hiring\n- Two engineers"); };
    state->processing().requestNotesRegeneration(QString::fromStdString(hiring.id.toString()));
    EXPECT_EQ(state->library().activeRecordingID(), hiring.id) << "selected first";
    // Once the call has reached the model, the first regeneration is certainly under way; without
    // this wait the second request could come before it.
    ASSERT_TRUE(model->waitForCalls(1));
    EXPECT_NE(model->callsSoFar()[0].system.find("hiring plan"), std::string::npos);

    state->processing().requestNotesRegeneration(hiring.id);
    model->release();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    EXPECT_EQ(model->callsSoFar().size(), 1U) << "the second request found the first running";
    EXPECT_EQ(state->library().notesByRecording().at(hiring.id).enhanced, "## Hiring\n- Two engineers");
    EXPECT_FALSE(state->library().notesByRecording().contains(budget.id));
    EXPECT_FALSE(state->sheets().alertMessage());
}

TEST_F(AppStateRequests, RegeneratedNotesLandOnTheirMeetingWhenTheSelectionMoves)
{
    // The answer follows the meeting named in the prompt, so notes made from the wrong meeting
    // would read "## Budget".
    model->answer = [](const ScriptedModel::Call& call) {
        return std::string(call.system.find("hiring plan") != std::string::npos ? "## Hiring" : "## Budget");
    };
    // The request selects hiring, and the selection moves back before the test turns the event
    // loop. The request therefore has to carry its recording along instead of reading the
    // selection when the work starts.
    state->processing().requestNotesRegeneration(QString::fromStdString(hiring.id.toString()));
    // The user opens another meeting before the notes are under way.
    state->library().setActiveRecordingID(budget.id);
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    ASSERT_EQ(model->callsSoFar().size(), 1U);
    EXPECT_NE(model->callsSoFar()[0].system.find("hiring plan"), std::string::npos) << "asked about the meeting named";
    ASSERT_TRUE(state->library().notesByRecording().contains(hiring.id));
    EXPECT_EQ(state->library().notesByRecording().at(hiring.id).enhanced, "## Hiring");
    EXPECT_FALSE(state->library().notesByRecording().contains(budget.id)) << "the selected meeting keeps its notes";
    // Storing the finished notes must not pull the selection back to hiring.
    EXPECT_EQ(state->library().activeRecordingID(), budget.id);
}

TEST_F(AppStateRequests, NotesOfTwoRecordingsProcessedAtOnceAreBothStored)
{
    // What the processing of a stopped recording, an import or a batch item
    // does: it makes notes from its own background work.
    model->holdAnswers = true;
    model->answer = [](const ScriptedModel::Call& call) {
        return std::string(call.system.find("hiring plan") != std::string::npos ? "## Hiring" : "## Budget");
    };
    // Atomic because both tasks raise it, and declared before them so that it outlives them when
    // the test ends.
    std::atomic<int> finished = 0;
    // A repeated regeneration request is dropped while one runs, but enhanceNotes waits its turn.
    // Each task raises the count only after its call has returned, so a count of 2 means both are
    // through.
    platform::Task first([&] { state->processing().enhanceNotes(budget.id); ++finished; }, "First notes");
    ASSERT_TRUE(model->waitForCalls(1));
    platform::Task second([&] { state->processing().enhanceNotes(hiring.id); ++finished; }, "Second notes");
    // The second reaches its notes step while the first is being made.
    testsupport::turnEventLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    // The condition above is never true, so the wait lasts its full 300 ms with events still
    // delivered. One call after that time means the second task is being held back.
    EXPECT_EQ(model->callsSoFar().size(), 1U);

    // Each held answer needs a release of its own. The first lets the budget notes finish, and
    // only then does the hiring call reach the model and wait for the second release; expecting
    // two calls before the first release would fail.
    model->release();
    ASSERT_TRUE(model->waitForCalls(2)) << "the second waited its turn";
    model->release();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return finished == 2; }));
    // Both entries must survive: storing the second notes from a copy of the map taken before the
    // first were stored would lose the first.
    EXPECT_EQ(state->library().notesByRecording().at(budget.id).enhanced, "## Budget");
    EXPECT_EQ(state->library().notesByRecording().at(hiring.id).enhanced, "## Hiring");
    EXPECT_FALSE(state->sheets().alertMessage());
}

TEST_F(AppStateRequests, TheFollowUpEmailIsDraftedForTheRecordingAskedFor)
{
    model->answer = [](const ScriptedModel::Call&) { return std::string("Subject: Hiring next steps\n\nThanks all."); };
    state->knowledge().requestFollowUpEmail(QString::fromStdString(hiring.id.toString()));
    EXPECT_EQ(state->library().activeRecordingID(), hiring.id);
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    ASSERT_EQ(model->callsSoFar().size(), 1U);
    EXPECT_NE(model->callsSoFar()[0].system.find("hiring plan"), std::string::npos);
    ASSERT_EQ(mailClient->urlsSoFar().size(), 1U);
    // The answer's subject line ends up in the mail URL with its spaces percent-encoded, so
    // "Hiring next steps" is looked for as "Hiring%20next%20steps".
    EXPECT_NE(mailClient->urlsSoFar()[0].find("Hiring%20next%20steps"), std::string::npos) << mailClient->urlsSoFar()[0];

    // An id that names nothing leaves the selection alone.
    state->knowledge().requestFollowUpEmail(QStringLiteral("not an id"));
    EXPECT_EQ(state->library().activeRecordingID(), hiring.id);
}
