#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Calendar/IcsCalendar.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"
#include "VondrelMac/App/MenuBarExtra.h"
#include "VondrelMac/Calendar/MeetingPopupPanel.h"
#include "VondrelMac/Tray/MenuBarModel.h"

#include <QSystemTrayIcon>

#include <algorithm>
#include <fstream>

using namespace vondrel;
using namespace std::chrono_literals;
using vondrel::test::AppStateRecording;
namespace fs = std::filesystem;

namespace {

// A zone name no system database knows: its times follow the file's own
// VTIMEZONE (central European rules, +01:00 in winter) or nothing.
const std::string kZone = "Central Europe (Office)";
const std::string kLink = "https://acme.zoom.us/j/8812345";

// A calendar file with a weekly meeting that began a week before `start`,
// written in local time of the zone above.
std::string weeklyMeeting(platform::Date start)
{
    std::string firstLocal = platform::icsUtcText(start - std::chrono::days(7) + 1h);
    firstLocal.pop_back(); // the trailing Z: a zoned time, not UTC
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nX-WR-CALNAME:Work\r\n"
           "BEGIN:VTIMEZONE\r\nTZID:" + kZone + "\r\n"
           "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
           "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
           "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
           "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
           "BEGIN:VEVENT\r\nUID:planning-42\r\nSUMMARY:Weekly Planning\r\n"
           "DTSTART;TZID=" + kZone + ":" + firstLocal + "\r\nDURATION:PT45M\r\nRRULE:FREQ=WEEKLY\r\n"
           "DESCRIPTION:Agenda in the doc.\\nJoin: " + kLink + "\r\n"
           "ATTENDEE;CN=Ana Ruiz:mailto:ana@acme.org\r\nATTENDEE;CN=Bo Lind:MAILTO:bo@acme.org\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

} // namespace

// A weekly meeting from a .ics file, followed minute by minute on the test
// clock: listed at start-up, briefed from the earlier meeting with the same
// people through a loopback Anthropic API, popped up once, recorded on the
// test sound server when it is due, and counted down and timed in the tray.
TEST_F(AppStateRecording, CalendarMeetingIsBriefedPoppedUpAndRecordedOnTime)
{
    // Passes come every 60 s from now: the one at start − 31 s is too early to
    // record, the next one (start + 29 s) records.
    const platform::Date start = clock->wallNow() + 751s;
    const fs::path calendars = folder / "Calendars";
    fs::create_directories(calendars);
    std::ofstream(calendars / "work.ics") << weeklyMeeting(start);
    settings->setString(SettingsKeys::calendarsFolder, calendars.string());
    settings->setBoolean(SettingsKeys::calendarAccessGranted, true);

    test::AnthropicStandIn api;
    api.reply({200, test::AnthropicStandIn::textReply("LAST TIME:\nAna owes the budget.")});
    variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-test";
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    const RecordingDisplay earlier{platform::Uuid::random(), "Roadmap review", RecordingSource::macSystem, "", "",
        std::nullopt, {}, clock->wallNow() - std::chrono::days(7)};
    state->library().setAllRecordings({earlier});
    state->library().setSpeakerNamesByRecording({{earlier.id, {{0, "Ana Ruiz"}, {1, "Bo Lind"}}}});

    int passes = 0;
    QObject::connect(&state->calendar(), &CalendarArea::calendarPassFinished, [&] { ++passes; });
    int popups = 0;
    QObject::connect(&state->calendar(), &CalendarArea::meetingPopupPanelChanged, [&] {
        // Made before its first show, so every show is counted.
        QObject::connect(state->calendar().meetingPopupPanel(), &MeetingPopupPanel::eventChanged, [&] { ++popups; });
    });
    MenuBarExtra tray;
    tray.follow(state->menuBar(), nullptr);
    const auto tooltip = [&] { return tray.trayIcon().toolTip().toStdString(); };
    // The tray's label follows the model's 15-s tick; waits for it to reach now.
    const auto trayCaughtUp = [&] {
        return testsupport::turnEventLoopUntil([&] { return state->menuBar()->tick() == clock->wallNow(); });
    };

    state->calendar().loadCalendarsAtLaunch();
    ASSERT_TRUE(state->waitForBackgroundWork(10s));
    ASSERT_TRUE(state->calendar().isCalendarLoopRunning());
    ASSERT_EQ(state->calendar().upcomingEvents().size(), 1u);
    const CalendarEvent listed = state->calendar().upcomingEvents().front();
    EXPECT_EQ(listed.id, "work.ics/planning-42/" + platform::icsUtcText(start));
    EXPECT_EQ(listed.title, "Weekly Planning");
    EXPECT_EQ(listed.startDate, start) << "local time of the file's VTIMEZONE";
    EXPECT_EQ(listed.endDate, start + 45min);
    EXPECT_EQ(listed.meetingURL, kLink);
    EXPECT_EQ(listed.attendeeNames, (std::vector<std::string>{"Ana Ruiz", "Bo Lind"}));
    state->calendar().setAutoRecordEventID(listed.id);
    EXPECT_EQ(tooltip(), "13m Weekly Planning");

    // Each pass: the loop and the tray's ticker asleep (and the popup's
    // dismiss timer while it runs), one minute on.
    const auto pass = [&](int sleepers) {
        ASSERT_TRUE(waitForSleepers(sleepers));
        const int before = passes;
        clock->advance(60s);
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return passes > before; }));
        ASSERT_TRUE(trayCaughtUp());
    };
    const auto secondsToStart = [&] { return std::chrono::duration<double>(start - clock->wallNow()).count(); };
    std::optional<double> briefAt, popupAt;
    while (!state->recording().isRecording() && secondsToStart() > -120) {
        pass(2 + (state->calendar().meetingPopupPanel() && state->calendar().meetingPopupPanel()->isShown() ? 1 : 0));
        if (HasFatalFailure())
            return;
        const double toStart = secondsToStart();
        if (!briefAt && (state->calendar().isGeneratingBrief() || state->calendar().activeBrief()))
            briefAt = toStart;
        if (!popupAt && popups > 0)
            popupAt = toStart;
        if (toStart > 30) {
            EXPECT_FALSE(state->recording().isRecording() || state->recording().isStartingOrStopping()) << toStart << " s ahead";
            EXPECT_EQ(state->calendar().autoRecordEventID(), listed.id) << toStart << " s ahead";
            EXPECT_EQ(tooltip(), std::to_string(static_cast<int>(std::ceil(toStart / 60))) + "m Weekly Planning");
        }
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled(); }));
    }
    EXPECT_EQ(secondsToStart(), -29.0) << "recorded from the first pass less than 30 s before the start or later";
    ASSERT_TRUE(state->recording().isRecording()) << state->sheets().alertMessage().value_or("");
    EXPECT_EQ(state->calendar().autoRecordEventID(), std::nullopt);

    ASSERT_TRUE(briefAt);
    EXPECT_GE(*briefAt, 0);
    EXPECT_LE(*briefAt, 120);
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->calendar().isGeneratingBrief(); }, 20s));
    ASSERT_TRUE(state->calendar().activeBrief());
    EXPECT_EQ(state->calendar().activeBrief()->meetingTitle, "Weekly Planning");
    EXPECT_EQ(state->calendar().activeBrief()->content, "LAST TIME:\nAna owes the budget.");
    EXPECT_EQ(state->calendar().activeBrief()->pastMeetingTitles, std::vector<std::string>{"Roadmap review"});
    EXPECT_EQ(state->calendar().briefGeneratedForEventID(), listed.id);
    EXPECT_EQ(api.requestCount(), 1u);

    ASSERT_TRUE(popupAt);
    EXPECT_LT(std::abs(*popupAt), 60);
    EXPECT_EQ(popups, 1);
    ASSERT_TRUE(state->calendar().meetingPopupPanel()->event());
    EXPECT_EQ(state->calendar().meetingPopupPanel()->event()->id, listed.id);

    // Recording, titled after the meeting; the tray shows the time it runs.
    const auto id = *state->library().activeRecordingID();
    EXPECT_EQ(state->library().allRecordings().front().title, "Weekly Planning");
    ASSERT_TRUE(waitForSleepers(3)) << "the elapsed timer beside the loop and the ticker";
    tickUntil(3);
    // The time the file holds, which the server's blocks make jump.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] {
        return tooltip() == MenuBarModel::elapsedText(state->recording().recordingElapsedSeconds()) + " Weekly Planning";
    })) << tooltip();

    // What the sound server's microphone gave lies in the recording's file.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] {
        const auto& levels = state->recording().audioLevels();
        return std::any_of(levels.begin(), levels.end(), [](float level) { return level > 0; });
    }, 20s)) << "no sound from the test server's microphone";
    // The popup of the meeting it records offers to stop it, and does.
    MeetingPopupPanel& popup = *state->calendar().meetingPopupPanel();
    EXPECT_EQ(popup.recordLabel(), "Stop Recording");
    popup.record();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled() && !state->recording().isRecording(); }));
    drain();
    EXPECT_EQ(popup.recordLabel(), "Start Recording");
    const fs::path file = state->library().recordingURLByDisplay().at(id);
    ASSERT_TRUE(fs::exists(file)) << file;
    platform::AudioFile audio(file);
    EXPECT_GT(audio.frameCount(), 0) << file;
    EXPECT_EQ(file.parent_path(), recordingsFolder());
}
