#include "VondrelCore/Calendar/IcsCalendarSource.h"

#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"

#include "Platform/Calendar/IcsCalendar.h"
#include "Platform/Concurrency/ManualClock.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vondrel {

void PrintTo(const CalendarInfo& info, std::ostream* out) { *out << info.id << " " << info.title << " " << info.colorHex; }

namespace {

using namespace std::chrono;
namespace fs = std::filesystem;


class IcsCalendarSourceTest : public ::testing::Test {
protected:
    IcsCalendarSourceTest()
    {
        tzset();
        settings->setString(SettingsKeys::calendarsFolder, calendars.string());
    }
    ~IcsCalendarSourceTest() override { tzset(); }

    // A VCALENDAR with `header` lines and `events` in the calendars folder.
    void write(const fs::path& relative, const std::string& header, const std::string& events) const
    {
        fs::create_directories((calendars / relative).parent_path());
        std::ofstream(calendars / relative) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n" << header << events
                                            << "END:VCALENDAR\r\n";
    }
    // A VEVENT starting `offset` from the clock's time.
    std::string event(const std::string& lines, minutes offset, minutes length = minutes(30)) const
    {
        const auto start = clock->wallNow() + offset;
        return "BEGIN:VEVENT\r\nDTSTART:" + platform::icsUtcText(start) + "\r\nDTEND:" + platform::icsUtcText(start + length) + "\r\n" + lines
            + "END:VEVENT\r\n";
    }

    platform::testsupport::ScopedEnvironment zone{"TZ", std::string("Europe/Berlin")};
    platform::testsupport::TemporaryFolder folder;
    fs::path calendars = folder.path() / "Calendars";
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(folder.path() / "settings.conf");
    std::shared_ptr<platform::ManualClock> clock =
        std::make_shared<platform::ManualClock>(sys_days{2026y / 3 / 20} + hours(9) + minutes(7));
    IcsCalendarSource source{settings, clock};
};

TEST_F(IcsCalendarSourceTest, ConsentFollowsTheStoredKey)
{
    EXPECT_EQ(source.authorizationStatus(), CalendarAuthorization::notDetermined);
    EXPECT_TRUE(source.requestAccess());
    EXPECT_EQ(source.authorizationStatus(), CalendarAuthorization::authorized);
    settings->setBoolean(SettingsKeys::calendarAccessGranted, false);
    EXPECT_EQ(source.authorizationStatus(), CalendarAuthorization::denied);

    settings->remove(SettingsKeys::calendarsFolder);
    platform::testsupport::ScopedEnvironment data("XDG_DATA_HOME", (folder.path() / "data").string());
    EXPECT_EQ(source.folder(), folder.path() / "data" / "Vondrel" / "Calendars");
    EXPECT_TRUE(source.calendars().empty());
    EXPECT_TRUE(fs::is_directory(source.folder())) << "created on first use";
}

TEST_F(IcsCalendarSourceTest, UnreadableFolderIsRestricted)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "every folder is readable to root";
    fs::create_directories(calendars);
    fs::permissions(calendars, fs::perms::none);
    EXPECT_EQ(source.authorizationStatus(), CalendarAuthorization::restricted);
    fs::permissions(calendars, fs::perms::owner_all);
}

TEST_F(IcsCalendarSourceTest, CalendarsTitlesColoursAndOrder)
{
    write("1.ics", "X-WR-CALNAME:Work\r\nCOLOR:red\r\n", "");
    write("2.ics", "X-WR-CALNAME:work\r\nX-APPLE-CALENDAR-COLOR:#00FF00FF\r\n", "");
    write("alpha.ics", "", "");
    write("zeta.ics", "COLOR:no-such-colour\r\nX-APPLE-CALENDAR-COLOR:#12\r\n", "");
    write("Beta/one.ics", "", event("UID:b1\r\n", minutes(5)));
    write("Beta/two.ics", "COLOR:navy\r\n", event("UID:b2\r\n", minutes(6)));
    write("broken.ics", "", "");
    std::ofstream(calendars / "broken.ics") << "garbage";
    std::ofstream(calendars / "notes.txt") << "not a calendar";
    fs::create_directories(calendars / ".hidden");

    std::vector<CalendarInfo> expected = {
        {"alpha.ics", "alpha", "#888888"}, {"Beta", "Beta", "#000080"},  {"broken.ics", "broken", "#888888"},
        {"1.ics", "Work", "#FF0000"},      {"2.ics", "work", "#00FF00"}, {"zeta.ics", "zeta", "#888888"},
    };
    EXPECT_EQ(source.calendars(), expected);
}

TEST_F(IcsCalendarSourceTest, EventsFromFiles)
{
    const std::string zoom = "https://acme.zoom.us/j/42";
    write("main.ics", "",
          event("UID:running\r\nSUMMARY:Stand-up\r\n", minutes(-10))
              + event("UID:\r\nSUMMARY:Empty id\r\n", minutes(20))
              + event("SUMMARY:No id\r\n", minutes(30)) + event("SUMMARY:No id either\r\n", minutes(40))
              + event("UID:untitled\r\n", minutes(50))
              + event("UID:people\r\nSUMMARY:People\r\nATTENDEE;CN=Ann Lee:MAILTO:ann@acme.org\r\n"
                      "ATTENDEE:mailto:sales@acme.org\r\nATTENDEE;CN=Room 4:urn:uuid:1234\r\n"
                      "ATTENDEE:mailto:JOHN.DOE\r\n",
                      minutes(60))
              + event("UID:links\r\nSUMMARY:Links\r\nDESCRIPTION:Join at https://meet.google.com/abc-defg-hij\r\n"
                      "LOCATION:" + zoom + "\r\nURL:https://x.webex.com/m\r\n",
                      minutes(70))
              + event("UID:url\r\nSUMMARY:Url\r\nURL:https://x.webex.com/m\r\n", minutes(80))
              + event("UID:weekly\r\nSUMMARY:Weekly\r\nRRULE:FREQ=WEEKLY\r\n", minutes(-7 * 24 * 60 + 90))
              + event("UID:tomorrow\r\nSUMMARY:Tomorrow\r\n", hours(13)));

    const std::vector<CalendarEvent> events = source.events(std::nullopt, 12 * 3600);
    std::vector<std::string> titles;
    for (const CalendarEvent& e : events)
        titles.push_back(e.title);
    ASSERT_EQ(titles, (std::vector<std::string>{"Stand-up", "Empty id", "No id", "No id either", "(no title)", "People",
                                                "Links", "Url", "Weekly"}));
    EXPECT_EQ(events[0].id, "main.ics/running");
    EXPECT_EQ(events[0].startDate, clock->wallNow() - minutes(10));
    // The reader keeps no empty UID: it counts as absent.
    for (const std::size_t i : {1, 2, 3})
        EXPECT_EQ(events[i].id.size(), std::string("main.ics/").size() + 32) << events[i].id;
    EXPECT_NE(events[1].id, events[2].id);
    EXPECT_NE(events[2].id, events[3].id);
    EXPECT_EQ(source.events(std::nullopt, 12 * 3600)[2].id, events[2].id) << "stable across refreshes";
    EXPECT_EQ(events[4].id, "main.ics/untitled");
    EXPECT_EQ(events[5].attendeeEmails, (std::vector<std::string>{"ann@acme.org", "sales@acme.org", "JOHN.DOE"}));
    EXPECT_EQ(events[5].attendeeNames, (std::vector<std::string>{"Ann Lee", "Sales", "John.doe"}));
    EXPECT_EQ(events[6].meetingURL, zoom) << "the service order decides, not the field";
    EXPECT_EQ(events[7].meetingURL, "https://x.webex.com/m");
    EXPECT_EQ(events[0].meetingURL, std::nullopt);
    EXPECT_EQ(events[8].id, "main.ics/weekly/" + platform::icsUtcText(clock->wallNow() + minutes(90)));
    EXPECT_EQ(events[8].durationMinutes(), 30);
}

TEST_F(IcsCalendarSourceTest, CalendarSelectionAndDamagedFiles)
{
    write("a.ics", "", event("UID:a\r\nSUMMARY:A\r\n", minutes(5)));
    write("b.ics", "", event("UID:b\r\nSUMMARY:B\r\n", minutes(5)));
    write("hostile.ics", "", event("UID:h\r\nSUMMARY:H\r\nRRULE:FREQ=SECONDLY\r\n", minutes(-60)));
    std::ofstream(calendars / "bad.ics") << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:nonsense\r\n";
    const auto ids = [&](const CalendarEventSource::CalendarIDs& selection) {
        std::vector<std::string> result;
        for (const CalendarEvent& e : source.events(selection, 3600))
            result.push_back(e.id);
        return result;
    };
    EXPECT_EQ(ids(std::nullopt), (std::vector<std::string>{"a.ics/a", "b.ics/b"}));
    EXPECT_EQ(ids(std::set<std::string>{}), (std::vector<std::string>{}));
    EXPECT_EQ(ids(std::set<std::string>{"b.ics", "gone.ics"}), (std::vector<std::string>{"b.ics/b"}));
}

} // namespace
} // namespace vondrel
