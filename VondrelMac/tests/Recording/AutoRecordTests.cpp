#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "VondrelCore/Records/RecordingDisplay.h"

using namespace vondrel;
using namespace std::chrono_literals;
using vondrel::test::AppStateRecording;

// A meeting marked for auto-record comes due while a start, a stop or a
// discard is still under way. The check runs on the GUI thread right after
// the action, before the event loop lets the action finish, so the action is
// in flight whatever the machine's speed. The mark must outlive it and start
// the meeting once nothing else runs.
TEST_F(AppStateRecording, AnAutoRecordMarkOutlivesAStartOrStopUnderWay)
{
    enum class Action { start, stop, discard };
    struct Case {
        const char* name;
        Action action;
    };
    const std::vector<Case> cases{
        {"a start under way", Action::start},
        {"a stop under way", Action::stop},
        {"a discard under way", Action::discard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarEvent meeting = test::meetingWith({"Ana Ruiz"});
        meeting.startDate = clock->wallNow() + 10s;
        meeting.endDate = meeting.startDate + 30min;
        if (c.action != Action::start)
            start();
        if (HasFatalFailure())
            return;
        state->calendar().setUpcomingEvents({meeting});
        state->calendar().setAutoRecordEventID(meeting.id);

        switch (c.action) {
        case Action::start:
            state->recording().toggleRecording();
            break;
        case Action::stop:
            state->recording().stopRecording();
            break;
        case Action::discard:
            state->recording().discardRecording();
            break;
        }
        ASSERT_TRUE(state->recording().isStartingOrStopping());
        state->calendar().checkAutoRecord();
        EXPECT_EQ(state->calendar().autoRecordEventID(), meeting.id) << "the mark stays while the action runs";

        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled(); }));
        drain();
        if (state->recording().isRecording()) {
            state->calendar().checkAutoRecord();
            EXPECT_EQ(state->calendar().autoRecordEventID(), meeting.id) << "the mark stays while recording";
            stop();
        }
        ASSERT_FALSE(state->recording().isRecording());

        // Nothing under way any more: the next check records the meeting.
        state->calendar().checkAutoRecord();
        EXPECT_EQ(state->calendar().autoRecordEventID(), std::nullopt);
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled(); }));
        ASSERT_TRUE(state->recording().isRecording()) << state->sheets().alertMessage().value_or("");
        const auto id = state->recording().liveRecordingID();
        ASSERT_TRUE(id);
        const auto recorded = state->recording().recordingEvent(*id);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->id, meeting.id);
        EXPECT_EQ(state->library().allRecordings().front().title, meeting.title);
        stop();
    }
}
