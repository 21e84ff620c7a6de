#include "Platform/Calendar/IcsCalendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono;
using TimePoint = IcsCalendar::TimePoint;

TimePoint utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0)
{
    return sys_days{std::chrono::year{year} / month / day} + hours(hour) + minutes(minute);
}


std::string calendar(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vondrel tests//EN\r\n" + body + "END:VCALENDAR\r\n";
}

std::string event(const std::string& lines)
{
    return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

const std::string officeZone =
    "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nTZNAME:OFT\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Local time of these tests is Europe/Berlin, so floating times, unknown
// zones and DATE values have a known offset and a daylight-saving change
// (2026-03-29) to cross.
class IcsCalendarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
};

struct Expected {
    std::string summary;
    std::string start;
    std::string end;
    bool allDay = false;
    std::string recurrenceStart; // empty: not an occurrence of a rule
};

struct Case {
    const char* name;
    std::string body;
    TimePoint from;
    TimePoint to;
    std::vector<Expected> expected;
};

TEST_F(IcsCalendarTest, OccurrencesInWindow)
{
    const TimePoint from = utc(2026, 3, 20, 8);
    const TimePoint to = from + hours(12);
    const std::vector<Case> cases = {
        {"zone from the file's VTIMEZONE, beside UTC and the system zone database",
         officeZone
             + event("UID:a\r\nSUMMARY:Office\r\nDTSTART;TZID=Office Time:20260320T120000\r\nDTEND;TZID=Office Time:20260320T130000\r\n")
             + event("UID:b\r\nSUMMARY:Utc\r\nDTSTART:20260320T100000Z\r\nDURATION:PT45M\r\n")
             + event("UID:c\r\nSUMMARY:NewYork\r\nDTSTART;TZID=America/New_York:20260320T080000\r\nDTEND;TZID=America/New_York:20260320T083000\r\n"),
         from, to,
         {{"Office", "20260320T090000Z", "20260320T100000Z"},
          {"Utc", "20260320T100000Z", "20260320T104500Z"},
          {"NewYork", "20260320T120000Z", "20260320T123000Z"}}},
        {"floating and unknown zones are local; no DTEND nor DURATION is zero length",
         event("UID:a\r\nSUMMARY:Floating\r\nDTSTART:20260320T110000\r\nDTEND:20260320T113000\r\n")
             + event("UID:b\r\nSUMMARY:Mars\r\nDTSTART;TZID=Mars/Base:20260320T120000\r\n"),
         from, to,
         {{"Floating", "20260320T100000Z", "20260320T103000Z"}, {"Mars", "20260320T110000Z", "20260320T110000Z"}}},
        {"DATE values are all-day to the DTEND date, one day without it",
         event("UID:a\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20260319\r\nDTEND;VALUE=DATE:20260322\r\n")
             + event("UID:b\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20260320\r\n"),
         from, to,
         {{"Trip", "20260318T230000Z", "20260321T230000Z", true}, {"Holiday", "20260319T230000Z", "20260320T230000Z", true}}},
        {"events before and after the window are left out; a running one is kept",
         event("UID:a\r\nSUMMARY:Earlier\r\nDTSTART:20260320T060000Z\r\nDTEND:20260320T080000Z\r\n")
             + event("UID:b\r\nSUMMARY:Running\r\nDTSTART:20260320T073000Z\r\nDTEND:20260320T083000Z\r\n")
             + event("UID:c\r\nSUMMARY:AtEnd\r\nDTSTART:20260320T200000Z\r\n")
             + event("UID:d\r\nSUMMARY:Later\r\nDTSTART:20260320T200001Z\r\n"),
         from, to,
         {{"Running", "20260320T073000Z", "20260320T083000Z"}, {"AtEnd", "20260320T200000Z", "20260320T200000Z"}}},
        {"a weekly rule keeps 10:00 local across the change to summer time",
         event("UID:w\r\nSUMMARY:Weekly\r\nDTSTART;TZID=Europe/Berlin:20260101T100000\r\nDTEND;TZID=Europe/Berlin:20260101T103000\r\n"
               "RRULE:FREQ=WEEKLY;BYDAY=TH\r\n"),
         utc(2026, 3, 22), utc(2026, 4, 5),
         {{"Weekly", "20260326T090000Z", "20260326T093000Z", false, "20260326T090000Z"},
          {"Weekly", "20260402T080000Z", "20260402T083000Z", false, "20260402T080000Z"}}},
        {"EXDATE, a moved and a cancelled override",
         event("UID:d\r\nSUMMARY:Daily\r\nDTSTART:20260316T090000Z\r\nDURATION:PT15M\r\nRRULE:FREQ=DAILY\r\n"
               "EXDATE:20260317T090000Z\r\n")
             + event("UID:d\r\nRECURRENCE-ID:20260318T090000Z\r\nSUMMARY:Moved\r\nDTSTART:20260318T140000Z\r\nDTEND:20260318T141500Z\r\n")
             + event("UID:d\r\nRECURRENCE-ID:20260319T090000Z\r\nSUMMARY:Daily\r\nSTATUS:CANCELLED\r\nDTSTART:20260319T090000Z\r\n"),
         utc(2026, 3, 17), utc(2026, 3, 20, 12),
         {{"Moved", "20260318T140000Z", "20260318T141500Z", false, "20260318T090000Z"},
          {"Daily", "20260320T090000Z", "20260320T091500Z", false, "20260320T090000Z"}}},
        {"COUNT and UNTIL end a rule; RDATE adds a start",
         event("UID:c\r\nSUMMARY:Counted\r\nDTSTART:20260318T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\n")
             + event("UID:u\r\nSUMMARY:Until\r\nDTSTART:20260318T100000Z\r\nRRULE:FREQ=DAILY;UNTIL=20260320T100000Z\r\n"
                     "RDATE:20260322T100000Z\r\n"),
         utc(2026, 3, 18), utc(2026, 3, 23),
         {{"Counted", "20260318T090000Z", "20260318T090000Z", false, "20260318T090000Z"},
          {"Counted", "20260319T090000Z", "20260319T090000Z", false, "20260319T090000Z"},
          {"Until", "20260318T100000Z", "20260318T100000Z", false, "20260318T100000Z"},
          {"Until", "20260319T100000Z", "20260319T100000Z", false, "20260319T100000Z"},
          {"Until", "20260320T100000Z", "20260320T100000Z", false, "20260320T100000Z"},
          {"Until", "20260322T100000Z", "20260322T100000Z", false, "20260322T100000Z"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IcsCalendar read = IcsCalendar::parse(calendar(c.body), {c.from, c.to});
        std::vector<Expected> got;
        for (const IcsOccurrence& occurrence : read.occurrences)
            got.push_back({occurrence.summary.value_or("?"), icsUtcText(occurrence.start), icsUtcText(occurrence.end),
                           occurrence.isAllDay,
                           occurrence.recurrenceStart ? icsUtcText(*occurrence.recurrenceStart) : std::string()});
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].summary, c.expected[i].summary) << i;
            EXPECT_EQ(got[i].start, c.expected[i].start) << i;
            EXPECT_EQ(got[i].end, c.expected[i].end) << i;
            EXPECT_EQ(got[i].allDay, c.expected[i].allDay) << i;
            EXPECT_EQ(got[i].recurrenceStart, c.expected[i].recurrenceStart) << i;
        }
    }
}

TEST_F(IcsCalendarTest, FieldsNameAndColours)
{
    const std::string text = calendar(
        "X-WR-CALNAME:Team\\, north\r\nCOLOR:red\r\nX-APPLE-CALENDAR-COLOR:#FF0000FF\r\n"
        + event("UID:x\r\nSUMMARY:Sync\r\nDESCRIPTION:Line one\\nline two\r\nLOCATION:Room 4\r\n"
                "URL:https://example.org/a\r\nDTSTART:20260320T100000Z\r\n"
                "ATTENDEE;CN=Ann Lee:mailto:ann@example.org\r\nATTENDEE:MAILTO:bob@example.org\r\n")
        + event("DTSTART:20260320T110000Z\r\n"));
    const IcsCalendar read = IcsCalendar::parse(text, {utc(2026, 3, 20), utc(2026, 3, 21)});
    EXPECT_EQ(read.name, "Team, north");
    EXPECT_EQ(read.color, "red");
    EXPECT_EQ(read.appleColor, "#FF0000FF");
    ASSERT_EQ(read.occurrences.size(), 2u);
    const IcsOccurrence& sync = read.occurrences[0];
    EXPECT_EQ(sync.uid, "x");
    EXPECT_EQ(sync.description, "Line one\nline two");
    EXPECT_EQ(sync.location, "Room 4");
    EXPECT_EQ(sync.url, "https://example.org/a");
    EXPECT_EQ(sync.attendees,
              (std::vector<IcsAttendee>{{"mailto:ann@example.org", "Ann Lee"}, {"MAILTO:bob@example.org", ""}}));
    const IcsOccurrence& bare = read.occurrences[1];
    EXPECT_EQ(bare.uid, std::nullopt);
    EXPECT_EQ(bare.summary, std::nullopt);
    EXPECT_EQ(bare.description, std::nullopt);
}

TEST_F(IcsCalendarTest, HostileInputIsRefusedOrBounded)
{
    const IcsCalendar::Window window{utc(2026, 3, 20), utc(2026, 3, 21), 5};
    EXPECT_THROW(IcsCalendar::parse("not a calendar at all", window), IcsCalendarError);
    EXPECT_THROW(IcsCalendar::parse("", window), IcsCalendarError);

    const IcsCalendar read = IcsCalendar::parse(
        calendar(event("UID:s\r\nSUMMARY:Seconds\r\nDTSTART:20000101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n")
                 + event("UID:m\r\nSUMMARY:Minutes\r\nDTSTART:20000101T000000Z\r\nRRULE:FREQ=MINUTELY\r\n")
                 + event("UID:n\r\nSUMMARY:NoStart\r\n")
                 + event("UID:g\r\nSUMMARY:Good\r\nDTSTART:20260320T100000Z\r\n")),
        window);
    std::vector<std::string> summaries;
    for (const IcsOccurrence& occurrence : read.occurrences)
        summaries.push_back(*occurrence.summary);
    EXPECT_EQ(summaries, (std::vector<std::string>{"Minutes", "Minutes", "Minutes", "Minutes", "Minutes", "Good"}));

    EXPECT_THROW(IcsCalendar::read("/nonexistent/calendar.ics", window), IcsCalendarError);
}

} // namespace
} // namespace platform
