/*
 * Checks how iCalendar text becomes a list of occurrences inside a time window. Small helpers wrap
 * property lines into events and calendars, so a test spells out only the lines it is about.
 * IcsCalendar::parse turns the result into occurrences, which are compared in listing order by
 * summary or by UTC times written with icsUtcText. Later tests feed in endless or costly rules,
 * odd zones, overlong lines and damaged bytes, and expect either an IcsCalendarError or a result
 * that leaves the offending part out. Expected times for floating values depend on the fixture,
 * which sets the process's local zone before the first test runs.
 */
#include "Platform/Calendar/IcsCalendar.h"
#include "Platform/Calendar/IcsStepBudget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono;
using TimePoint = IcsCalendar::TimePoint;

// sys_days counts from the epoch in UTC, so the result does not depend on the TZ the fixture sets:
// utc(2026, 3, 20, 8) is 20260320T080000Z wherever the test runs.
TimePoint utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0)
{
    return sys_days{std::chrono::year{year} / month / day} + hours(hour) + minutes(minute);
}


std::string calendar(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Vondrel tests//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// As with calendar(), each property passed in must bring its own CRLF, or the last one would run
// into END:VEVENT.
std::string event(const std::string& lines)
{
    return "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
}

// A zone with one constant offset, three hours ahead of UTC, under a name the system zone database
// does not have. 12:00 here is 09:00Z; had the definition been ignored and local Berlin time used,
// the same value on 20 March would come out as 11:00Z, so the expected time tells the two apart.
const std::string officeZone =
    "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
    "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nTZNAME:OFT\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Local time of these tests is Europe/Berlin, so floating times, unknown
// zones and DATE values have a known offset and a daylight-saving change
// (2026-03-29) to cross.
class IcsCalendarTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. tzset() makes the C library take up the new
    // TZ value; the setting holds for the whole process, not just for one test.
    static void SetUpTestSuite()
    {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
};

// Times are kept as UTC text so that a mismatch prints readably. The table and the loop both fill
// this struct by position, so the order of its members matters.
struct Expected {
    std::string summary;
    std::string start;
    std::string end;
    bool allDay = false;
    std::string recurrenceStart; // empty: not an occurrence of a rule
};

// One row of the table. The body holds only components; the loop adds the calendar wrapper. Each
// row has its own window, since the rows about recurrence need days or weeks rather than hours.
struct Case {
    const char* name;
    std::string body;
    TimePoint from;
    TimePoint to;
    std::vector<Expected> expected;
};

TEST_F(IcsCalendarTest, OccurrencesInWindow)
{
    // 08:00Z to 20:00Z. The edges differ: an event that ends exactly at 08:00Z is left out, while
    // a zero-length one that starts exactly at 20:00Z is listed and one a second later is not.
    const TimePoint from = utc(2026, 3, 20, 8);
    const TimePoint to = from + hours(12);
    // The large COUNT values are chosen to run out at the window. From 2024-01-01 to 2026-03-20
    // 08:00 there are 809 days and 480 minutes, 1165440 minutes in all, so COUNT=1165443 leaves
    // the starts 08:00, 08:01 and 08:02. From 2020-03-20 to 2026-03-20 there are 2191 days, so the
    // 2192nd daily start is the last and falls on that day, while COUNT=2191 ended the day before.
    // The 2025 weekly rule works alike: 13 weeks after 2 January is 3 April, its 14th start.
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
        {"a COUNT rule begun long before the window is counted, not followed, up to it",
         event("UID:m\r\nSUMMARY:Minutely\r\nDTSTART:20240101T000000Z\r\nRRULE:FREQ=MINUTELY;COUNT=1165443\r\n")
             + event("UID:d\r\nSUMMARY:LastDay\r\nDTSTART:20200320T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2192\r\n")
             + event("UID:e\r\nSUMMARY:Ended\r\nDTSTART:20200320T100000Z\r\nRRULE:FREQ=DAILY;COUNT=2191\r\n"),
         from, to,
         {{"Minutely", "20260320T080000Z", "20260320T080000Z", false, "20260320T080000Z"},
          {"Minutely", "20260320T080100Z", "20260320T080100Z", false, "20260320T080100Z"},
          {"Minutely", "20260320T080200Z", "20260320T080200Z", false, "20260320T080200Z"},
          {"LastDay", "20260320T090000Z", "20260320T090000Z", false, "20260320T090000Z"}}},
        {"a counted weekly rule keeps 10:00 local when counted across the change to summer time",
         event("UID:w\r\nSUMMARY:Weekly\r\nDTSTART;TZID=Europe/Berlin:20250102T100000\r\nRRULE:FREQ=WEEKLY;INTERVAL=1;COUNT=14\r\n"),
         utc(2025, 3, 22), utc(2025, 4, 5),
         {{"Weekly", "20250327T090000Z", "20250327T090000Z", false, "20250327T090000Z"},
          {"Weekly", "20250403T080000Z", "20250403T080000Z", false, "20250403T080000Z"}}},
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
        // Only the two ends of the window are given, so its remaining members keep their defaults;
        // other tests set an occurrence limit or a shared budget.
        const IcsCalendar read = IcsCalendar::parse(calendar(c.body), {c.from, c.to});
        std::vector<Expected> got;
        // A missing summary becomes "?" instead of being dereferenced, and a missing
        // recurrenceStart becomes the empty string that Expected uses for single events.
        for (const IcsOccurrence& occurrence : read.occurrences)
            got.push_back({occurrence.summary.value_or("?"), icsUtcText(occurrence.start), icsUtcText(occurrence.end),
                           occurrence.isAllDay,
                           occurrence.recurrenceStart ? icsUtcText(*occurrence.recurrenceStart) : std::string()});
        // Must come before the comparison by index, which would otherwise read past the shorter
        // list. A failure here leaves the whole test, so the rows after it are not run.
        ASSERT_EQ(got.size(), c.expected.size());
        // Elements are matched by position, so the order of the occurrences is checked as well as
        // their content. The index and the traced case name identify the row that failed.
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
    // The doubled backslashes leave one in the iCalendar text: "\," stands for a plain comma and
    // "\n" for a line break, and both must arrive unescaped. The second event has nothing but a
    // start, to show what absent properties turn into.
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
    // The address stays as written, including the upper-case scheme of the second attendee. A
    // missing CN gives an empty name.
    EXPECT_EQ(sync.attendees,
              (std::vector<IcsAttendee>{{"mailto:ann@example.org", "Ann Lee"}, {"MAILTO:bob@example.org", ""}}));
    const IcsOccurrence& bare = read.occurrences[1];
    // Absent text properties are nullopt, not an empty string, so callers can tell "not given"
    // from "given but empty".
    EXPECT_EQ(bare.uid, std::nullopt);
    EXPECT_EQ(bare.summary, std::nullopt);
    EXPECT_EQ(bare.description, std::nullopt);
}

TEST_F(IcsCalendarTest, HostileInputIsRefusedOrBounded)
{
    // The last value limits the occurrences of each event, not of the calendar: the endless
    // minutely rule stops at five, 00:00 to 00:04, and the single event at 10:00 is still listed
    // after them.
    const IcsCalendar::Window window{utc(2026, 3, 20), utc(2026, 3, 21), 5};
    EXPECT_THROW(IcsCalendar::parse("not a calendar at all", window), IcsCalendarError);
    // Empty input is an error too, rather than a calendar without events.
    EXPECT_THROW(IcsCalendar::parse("", window), IcsCalendarError);

    // Unusable events must not spoil the rest: the rule by seconds and the event without DTSTART
    // yield nothing, while their neighbours are read as usual.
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

    // A file that cannot be opened is reported with the same error type as text that cannot be
    // parsed, so callers need one handler.
    EXPECT_THROW(IcsCalendar::read("/nonexistent/calendar.ics", window), IcsCalendarError);
}

std::vector<std::string> summaries(const IcsCalendar& read)
{
    std::vector<std::string> result;
    for (const IcsOccurrence& occurrence : read.occurrences)
        result.push_back(occurrence.summary.value_or("?"));
    return result;
}

// Rules that must be followed from 1970 minute by minute: a BY part keeps
// their starts from being counted.
std::string minutelyFrom1970(int count)
{
    std::string body;
    // Separate UIDs keep these separate events. A million minutes is a little over 694 days, so
    // each rule ends in November 1971 and has nothing to list in 2026; its whole cost lies in
    // reaching that end. BYSECOND=0 changes none of the starts, which are on second 0 anyway.
    for (int i = 0; i < count; ++i)
        body += event("UID:h" + std::to_string(i) + "\r\nSUMMARY:Hostile\r\nDTSTART:19700101T000000Z\r\n"
                      "RRULE:FREQ=MINUTELY;BYSECOND=0;COUNT=1000000\r\n");
    return body;
}

TEST_F(IcsCalendarTest, RecurrenceWorkIsBudgetedPerFileAndPerRead)
{
    const IcsCalendar::Window window{utc(2026, 3, 20), utc(2026, 3, 21), 5};
    // The second start, seven days after 13 March, falls on 20 March and so inside the window.
    // This event is the probe: it is listed as long as budget remains for recurring events.
    const std::string weekly = event("UID:w\r\nSUMMARY:Weekly\r\nDTSTART:20260313T100000Z\r\nRRULE:FREQ=WEEKLY\r\n");
    const std::string single = event("UID:s\r\nSUMMARY:Single\r\nDTSTART:20260320T120000Z\r\n");

    // The shape of the reported file, evenly spaced rules that ended in
    // 1971: counted, so they cost nothing.
    std::string counted;
    // These have no BY part, unlike those of minutelyFrom1970. They also have no summary, so any
    // that were listed by mistake would show up as "?".
    for (int i = 0; i < 200; ++i)
        counted += event("UID:c" + std::to_string(i) + "\r\nDTSTART:19700101T000000Z\r\nRRULE:FREQ=MINUTELY;COUNT=1000000\r\n");
    const IcsCalendar quiet = IcsCalendar::parse(calendar(weekly + counted + single), window);
    EXPECT_EQ(summaries(quiet), (std::vector<std::string>{"Weekly", "Single"}));
    EXPECT_FALSE(quiet.incomplete);

    // Rules that must be followed spend the file's budget: the recurring
    // events after them are left out, single events are still listed.
    const IcsCalendar spent = IcsCalendar::parse(
        calendar(weekly + minutelyFrom1970(6) + single
                 + event("UID:l\r\nSUMMARY:Later\r\nDTSTART:20260320T150000Z\r\nRRULE:FREQ=DAILY\r\n")),
        window);
    // Order in the file decides who gets the budget: Weekly stands before the costly rules and is
    // listed, Later stands after them and is not. The incomplete flag is how a caller learns that
    // something was left out.
    EXPECT_EQ(summaries(spent), (std::vector<std::string>{"Weekly", "Single"}));
    EXPECT_TRUE(spent.incomplete);

    // One read's budget is shared by its files.
    IcsStepBudget readBudget(30000);
    IcsCalendar::Window shared = window;
    // The window carries a pointer, so both parse calls below draw on the same budget object,
    // which has to live until the last of them is done.
    shared.readBudget = &readBudget;
    EXPECT_TRUE(IcsCalendar::parse(calendar(minutelyFrom1970(2)), shared).incomplete);
    const IcsCalendar next = IcsCalendar::parse(calendar(weekly + single), shared);
    // The same weekly event was listed above when its file had a budget to itself. Here the
    // previous file has used up the shared one, so only the single event, which needs no steps,
    // remains.
    EXPECT_EQ(summaries(next), (std::vector<std::string>{"Single"}));
    EXPECT_TRUE(next.incomplete);
    EXPECT_TRUE(readBudget.ranOut());
}

TEST_F(IcsCalendarTest, HostileZonesAndRulesAreRefused)
{
    // Zones that would have the library expand a change every minute (or
    // day) from 1970 on; their TZIDs resolve as if the file had no zone.
    auto zone = [](const std::string& tzid, const std::string& rule) {
        // The two halves start 30 seconds apart, so under a minutely rule the offset would flip
        // between four and five hours twice a minute.
        return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:" + rule
            + "\r\nTZOFFSETFROM:+0500\r\nTZOFFSETTO:+0400\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
              "DTSTART:19700101T000030\r\nRRULE:" + rule + "\r\nTZOFFSETFROM:+0400\r\nTZOFFSETTO:+0500\r\nEND:DAYLIGHT\r\n"
              "END:VTIMEZONE\r\n";
    };
    // The first zone reuses a name the system knows, so 10:00 must be Berlin's 09:00Z and not
    // 05:00Z or 06:00Z as its own offsets would give. The other two names are unknown and fall
    // back to local time, here also Berlin: 11:00 becomes 10:00Z and 12:00 becomes 11:00Z. The
    // last event asks for 30 February and must add nothing.
    const IcsCalendar read = IcsCalendar::parse(
        calendar(zone("Europe/Berlin", "FREQ=MINUTELY") + zone("Nowhere/Minutes", "FREQ=MINUTELY")
                 + zone("Nowhere/Days", "FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=1,2")
                 + event("UID:a\r\nSUMMARY:System\r\nDTSTART;TZID=Europe/Berlin:20260320T100000\r\n")
                 + event("UID:b\r\nSUMMARY:Local\r\nDTSTART;TZID=Nowhere/Minutes:20260320T110000\r\n")
                 + event("UID:c\r\nSUMMARY:LocalToo\r\nDTSTART;TZID=Nowhere/Days:20260320T120000\r\n")
                 // Within a day, on dates that never come: the library would
                 // try every minute for centuries.
                 + event("UID:d\r\nSUMMARY:Never\r\nDTSTART:19700101T000000Z\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30\r\n")),
        {utc(2026, 3, 20), utc(2026, 3, 21)});
    std::vector<std::string> starts;
    for (const IcsOccurrence& occurrence : read.occurrences)
        starts.push_back(*occurrence.summary + " " + icsUtcText(occurrence.start));
    EXPECT_EQ(starts, (std::vector<std::string>{"System 20260320T090000Z", "Local 20260320T100000Z", "LocalToo 20260320T110000Z"}));
}

TEST_F(IcsCalendarTest, LongLinesAndIllFormedTextAreHandledBeforeTheLibrary)
{
    const IcsCalendar::Window window{utc(2026, 3, 20), utc(2026, 3, 21)};
    // 65536 characters, so the value alone just fills 64 KiB; the property name and colon add 12
    // more and push the line over the limit.
    const std::string longValue(64 * 1024, 'a');
    try {
        IcsCalendar::parse(calendar(event("UID:l\r\nDTSTART:20260320T100000Z\r\nDESCRIPTION:" + longValue + "\r\n")), window);
        ADD_FAILURE() << "an unfolded line of more than 64 KiB was read";
    } catch (const IcsCalendarError& error) {
        EXPECT_NE(std::string(error.what()).find("longer than 64 KiB (line 7)"), std::string::npos) << error.what();
    }
    // Folded, the same value is ordinary.
    std::string folded;
    // Each piece after the first is preceded by CRLF and one space, which unfolding takes out
    // again. 65536 characters make 936 pieces of 70 and a last one of 16.
    for (std::size_t at = 0; at < longValue.size(); at += 70)
        folded += (at ? "\r\n " : "") + longValue.substr(at, 70);
    const IcsCalendar read = IcsCalendar::parse(
        calendar(event("UID:l\r\nDTSTART:20260320T100000Z\r\nDESCRIPTION:" + folded + "\r\n")), window);
    ASSERT_EQ(read.occurrences.size(), 1u);
    // The limit therefore applies to a line as it stands in the file, not to the unfolded value,
    // which comes back whole.
    EXPECT_EQ(read.occurrences[0].description, longValue);

    // Covers a lead byte cut off by the line end, two bytes that never occur in UTF-8, an encoded
    // surrogate and a NUL, next to a valid two-byte letter that must survive. The NUL is added as
    // a one-character string because a literal would be cut off at it.
    const IcsCalendar text = IcsCalendar::parse(
        calendar("X-WR-CALNAME:Team\xC3\r\n"
                 + event("UID:u\r\nSUMMARY:Caf\xC3\xA9 \xFF\xFE sync\r\nDTSTART:20260320T100000Z\r\n"
                         "ATTENDEE;CN=Ann\xED\xA0\x80:mailto:ann@example.org\r\nLOCATION:Room" + std::string(1, '\0') + " 4\r\n")),
        window);
    // The cut-off lead byte becomes one replacement character without swallowing the line end, or
    // the events that follow would not be found.
    EXPECT_EQ(text.name, "Team\uFFFD");
    ASSERT_EQ(text.occurrences.size(), 1u);
    EXPECT_EQ(text.occurrences[0].summary, "Caf\u00E9 \uFFFD\uFFFD sync");
    ASSERT_EQ(text.occurrences[0].attendees.size(), 1u);
    // The surrogate is replaced byte by byte, so its three bytes give three replacement characters
    // rather than one.
    EXPECT_EQ(text.occurrences[0].attendees[0].commonName, "Ann\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(text.occurrences[0].location, "Room\uFFFD 4");
}

} // namespace
} // namespace platform
