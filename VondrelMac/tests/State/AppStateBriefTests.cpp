#include "VondrelMac/tests/State/CalendarTestSupport.h"

#include "Platform/Text/DateText.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"

#include <condition_variable>

using namespace vondrel;
using namespace vondrel::test;
using platform::Json;

namespace {

const char* const kNoAttendees = "No attendee information available for this meeting.";
const char* const kNoMeetings = "No previous meetings found with these attendees or related topics.";
const char* const kFailed = "Brief generation failed. Check your AI model configuration.";

class AppStateBrief : public CalendarStateTest {
protected:
    void SetUp() override
    {
        CalendarStateTest::SetUp();
        variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-test";
    }

    // A state whose library holds one earlier meeting with Ana and Bo.
    std::unique_ptr<AppState> makeBriefState()
    {
        auto state = makeState();
        state->settings().setAISummaryModel(AISummaryModel::sonnet);
        state->library().setAllRecordings({roadmap});
        state->library().setSpeakerNamesByRecording({{roadmap.id, {{0, "ana"}, {1, "Bo"}}}});
        state->library().setTranscriptByRecording(
            {{roadmap.id, {{platform::Uuid::random(), "Speaker 1", 0, "00:03", 3, "We ship Friday.", false}}}});
        state->library().setNotesByRecording({{roadmap.id, {"Ship Friday", std::nullopt, std::nullopt}}});
        return state;
    }

    CalendarEvent sync(std::vector<std::string> attendees = {"Ana", "Bo"})
    {
        auto made = event("work/sync", 90);
        made.title = "Weekly sync";
        made.attendeeNames = std::move(attendees);
        return made;
    }

    // Runs one brief and returns what it printed.
    std::string run(AppState& state, const CalendarEvent& event)
    {
        testing::internal::CaptureStdout();
        state.calendar().generatePreMeetingBrief(event);
        EXPECT_TRUE(state.waitForBackgroundWork(std::chrono::seconds(20)));
        return testing::internal::GetCapturedStdout();
    }

    RecordingDisplay roadmap{platform::Uuid::random(), "Roadmap", RecordingSource::macSystem, "", "", std::nullopt, {},
        platform::dateFromSecondsSince1970(1709000000)};
    AnthropicStandIn api;
};

} // namespace

TEST_F(AppStateBrief, BriefIsTheProvidersAnswerAboutEarlierMeetingsWithTheAttendees)
{
    const std::string answer = "  LAST TIME:\nWe agreed to ship Friday.\n\n";
    api.reply({200, AnthropicStandIn::textReply(answer)});
    auto state = makeBriefState();
    EXPECT_EQ(run(*state, sync()), "");

    ASSERT_TRUE(state->calendar().activeBrief());
    const MeetingBrief& made = *state->calendar().activeBrief();
    EXPECT_EQ(made.content, answer);
    EXPECT_EQ(made.meetingTitle, "Weekly sync");
    EXPECT_EQ(made.attendees, (std::vector<std::string>{"Ana", "Bo"}));
    EXPECT_EQ(made.pastMeetingCount, 1);
    EXPECT_EQ(made.pastMeetingTitles, std::vector<std::string>{"Roadmap"});
    EXPECT_EQ(made.generatedAt, clock->wallNow());
    EXPECT_EQ(state->calendar().briefGeneratedForEventID(), "work/sync");
    EXPECT_FALSE(state->calendar().isGeneratingBrief());

    ASSERT_EQ(api.requestCount(), 1u);
    const Json body = api.lastBody();
    EXPECT_EQ(body.at("max_tokens"), 1024);
    EXPECT_NE(body.dump().find("You are a concise meeting preparation assistant."), std::string::npos);
    const std::string prompt = body.at("messages").at(0).at("content").get<std::string>();
    for (const std::string& part : {std::string("Upcoming meeting: Weekly sync\nAttendees: Ana, Bo\nToday's date: ")
                                        + platform::formatDate(clock->wallNow(), platform::DateStyle::full) + "\n",
             "--- Meeting 1: \"Roadmap\" (" + platform::formatDate(roadmap.date, platform::DateStyle::medium)
                 + ") [attendee match] ---\nTranscript:\n[00:03] ana: We ship Friday.\n\nNotes:\nShip Friday\n\n"})
        EXPECT_NE(prompt.find(part), std::string::npos) << part << "\nnot in\n" << prompt;

    // Once per event, whatever came of it.
    const auto first = state->calendar().activeBrief();
    EXPECT_EQ(run(*state, sync()), "");
    EXPECT_EQ(api.requestCount(), 1u);
    EXPECT_EQ(state->calendar().activeBrief(), first);
}

TEST_F(AppStateBrief, NoticesReportWhatStoppedTheBrief)
{
    const std::string printedFailure = "[Brief] Generation failed: ";
    struct Case {
        const char* name;
        std::vector<std::string> attendees;
        bool emptyLibrary;
        std::optional<std::string> key;
        int status;
        const char* notice;
        bool failed;
        size_t requests;
    };
    const std::vector<Case> cases{
        {"no attendees", {}, false, "sk-ant-api03-test", 200, kNoAttendees, false, 0},
        {"no earlier meeting", {"Cy"}, true, "sk-ant-api03-test", 200, kNoMeetings, false, 0},
        {"no provider", {"Ana"}, false, std::nullopt, 200, kFailed, true, 0},
        {"provider refuses", {"Ana"}, false, "sk-ant-api03-test", 400, kFailed, true, 1},
    };
    for (const auto& c : cases) {
        api.reply({c.status, c.status == 200 ? AnthropicStandIn::textReply("unused") : "{}"});
        const size_t before = api.requestCount();
        variables.erase("ANTHROPIC_API_KEY");
        if (c.key)
            variables["ANTHROPIC_API_KEY"] = *c.key;
        auto state = makeBriefState();
        if (c.emptyLibrary)
            state->library().setAllRecordings({});
        const std::string printed = run(*state, sync(c.attendees));
        ASSERT_TRUE(state->calendar().activeBrief()) << c.name;
        const MeetingBrief& made = *state->calendar().activeBrief();
        EXPECT_EQ(made.failed, c.failed) << c.name;
        if (c.failed) {
            // The notice, and under it the reason the log line gives.
            ASSERT_EQ(printed.rfind(printedFailure, 0), 0u) << c.name << ": " << printed;
            ASSERT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << c.name;
            const std::string reason = printed.substr(printedFailure.size(), printed.size() - printedFailure.size() - 1);
            EXPECT_FALSE(reason.empty()) << c.name;
            EXPECT_EQ(made.content, std::string(c.notice) + "\n" + reason) << c.name;
            // The meeting it found stays named: the attendee was met before.
            EXPECT_EQ(made.pastMeetingCount, 1) << c.name;
            EXPECT_EQ(made.pastMeetingTitles, std::vector<std::string>{"Roadmap"}) << c.name;
            EXPECT_FALSE(state->calendar().briefGeneratedForEventID()) << c.name << ": it can be asked again";
            EXPECT_EQ(state->calendar().briefFailedForEventID(), "work/sync") << c.name;
        } else {
            EXPECT_EQ(printed, "") << c.name;
            EXPECT_EQ(made.content, c.notice) << c.name;
            EXPECT_EQ(made.pastMeetingCount, 0) << c.name;
            EXPECT_TRUE(made.pastMeetingTitles.empty()) << c.name;
            EXPECT_EQ(state->calendar().briefGeneratedForEventID(), "work/sync") << c.name;
        }
        EXPECT_FALSE(state->calendar().isGeneratingBrief()) << c.name;
        EXPECT_EQ(api.requestCount() - before, c.requests) << c.name;
    }
}

TEST_F(AppStateBrief, AFailedBriefIsMadeWhenAskedAgainButTheLoopLeavesIt)
{
    api.reply({400, "{}"});
    auto meeting = sync();
    meeting.startDate = at(150);
    source->set({meeting});
    auto state = makeBriefState();
    launch(*state);

    // The loop's pass 90 s before the start tries once; the next pass, 30 s
    // before it, leaves the failure as it is.
    testing::internal::CaptureStdout();
    pass(*state);
    pass(*state);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(api.requestCount(), 1u);
    ASSERT_TRUE(state->calendar().activeBrief());
    EXPECT_TRUE(state->calendar().activeBrief()->failed);

    // The event's Brief button asks again, and this time the brief is made.
    api.reply({200, AnthropicStandIn::textReply("LAST TIME:\nWe agreed to ship Friday.")});
    EXPECT_EQ(run(*state, state->calendar().upcomingEvents().front()), "");
    EXPECT_EQ(api.requestCount(), 2u);
    ASSERT_TRUE(state->calendar().activeBrief());
    EXPECT_FALSE(state->calendar().activeBrief()->failed);
    EXPECT_EQ(state->calendar().activeBrief()->content, "LAST TIME:\nWe agreed to ship Friday.");
    EXPECT_EQ(state->calendar().briefGeneratedForEventID(), "work/sync");
    EXPECT_FALSE(state->calendar().briefFailedForEventID());
    // Made now, it is made once.
    EXPECT_EQ(run(*state, state->calendar().upcomingEvents().front()), "");
    EXPECT_EQ(api.requestCount(), 2u);
}

TEST_F(AppStateBrief, CallWhileGeneratingIsDropped)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false, release = false;
    api.beforeReply = [&] {
        std::unique_lock lock(mutex);
        arrived = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    api.reply({200, AnthropicStandIn::textReply("LAST TIME:\nFine.")});
    auto state = makeBriefState();
    state->calendar().generatePreMeetingBrief(sync());
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] {
        std::lock_guard lock(mutex);
        return arrived;
    }));
    EXPECT_TRUE(state->calendar().isGeneratingBrief());
    auto other = sync();
    other.id = "work/other";
    state->calendar().generatePreMeetingBrief(other);
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(20)));
    EXPECT_EQ(api.requestCount(), 1u);
    EXPECT_EQ(state->calendar().briefGeneratedForEventID(), "work/sync");
    ASSERT_TRUE(state->calendar().activeBrief());
    EXPECT_EQ(state->calendar().activeBrief()->content, "LAST TIME:\nFine.");
}

TEST_F(AppStateBrief, UnloadableEmbeddingModelFallsBackToPeopleMatches)
{
    retrievalIndexing = true;
    // A folder without a model in it: the load fails without the network.
    std::filesystem::create_directories(folder / "empty-model");
    makeEmbeddingService = [this](const std::string&) {
        return EmbeddingService::fromModelURL(folder / "empty-model");
    };
    api.reply({200, AnthropicStandIn::textReply("LAST TIME:\nFine.")});
    auto state = makeBriefState();
    const std::string printed = run(*state, sync());
    EXPECT_EQ(printed.rfind("[Brief] RAG search failed (falling back to attendee-only): ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    ASSERT_TRUE(state->calendar().activeBrief());
    EXPECT_EQ(state->calendar().activeBrief()->pastMeetingTitles, std::vector<std::string>{"Roadmap"});
}

TEST_F(AppStateBrief, LoopStartsTheBriefTwoMinutesAheadWithoutWaitingForIt)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    api.beforeReply = [&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return release; });
    };
    api.reply({200, AnthropicStandIn::textReply("LAST TIME:\nFine.")});
    auto meeting = sync();
    meeting.startDate = at(185);
    auto vacation = event("home/vacation", 150, 86400, true);
    vacation.attendeeNames = {"Ana"};
    source->set({vacation, meeting});
    auto state = makeBriefState();
    launch(*state);

    pass(*state);
    EXPECT_FALSE(state->calendar().isGeneratingBrief()) << "185 s ahead at start-up, 125 s after the first pass";
    pass(*state, std::chrono::seconds(60), false);
    EXPECT_TRUE(state->calendar().isGeneratingBrief());
    // The model has not answered; the next pass comes all the same.
    pass(*state, std::chrono::seconds(60), false);
    EXPECT_TRUE(state->calendar().isGeneratingBrief());
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->calendar().isGeneratingBrief(); }, std::chrono::seconds(20)));
    EXPECT_EQ(state->calendar().briefGeneratedForEventID(), "work/sync");
    EXPECT_EQ(api.requestCount(), 1u);
    ASSERT_TRUE(state->calendar().activeBrief());
    EXPECT_EQ(state->calendar().activeBrief()->meetingTitle, "Weekly sync");
}
