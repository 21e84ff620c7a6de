/*
 * Checks the rules of a main window: zoom, chat layout, the notes divider, title hiding, the
 * compact layout, headings, time and date texts, and whether a named speaker occurs in a
 * recording. Most rules are static and keep no state: the current value goes in as an argument and
 * the next one comes out. The speaker test instead builds a library through the AppStateTest
 * fixture and asks a rules object that points to it. The date test changes the time zone of the
 * whole process and puts it back before comparing.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/ContentView/ChatMode.h"
#include "VondrelMac/ContentView/MainWindowRules.h"
#include "VondrelMac/ContentView/SidebarFilter.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <tuple>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
using Rules = MainWindowRules;

namespace {

// NaN makes every ordered comparison false, so a check like "width <= 0" would let it through.
// Infinity passes a "greater than zero" check too, which is why both get their own cases below.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double endless = std::numeric_limits<double>::infinity();

} // namespace

TEST(MainWindowRules, ZoomStopsExactlyAtItsLimitsWithoutSnappingToTheStep)
{
    double level = 1.0;
    std::vector<double> ins;
    // Each result is the next input, so rounding errors add up as they would over repeated zoom
    // commands. The levels run 1.1, just above 1.2, about 1.3 and about 1.4, and then the limit
    // 1.5.
    for (int step = 0; step < 6; ++step)
        ins.push_back(level = Rules::zoomedIn(level));
    EXPECT_EQ(ins[0], 1.1);
    // Plain sums: the second step lies a little above 1.2, not on it.
    EXPECT_GT(ins[1], 1.2);
    EXPECT_NEAR(ins[1], 1.2, 1e-12);
    EXPECT_LT(ins[3], 1.5);
    EXPECT_EQ(ins[4], 1.5) << "the fifth is clamped to the limit itself";
    EXPECT_EQ(ins[5], 1.5);

    // Downwards the third step lands a hair above 0.7 and is therefore not clamped yet. The fourth
    // would reach about 0.6 and is held at exactly 0.7.
    level = 1.0;
    std::vector<double> outs;
    for (int step = 0; step < 5; ++step)
        outs.push_back(level = Rules::zoomedOut(level));
    EXPECT_GT(outs[2], 0.7);
    EXPECT_NEAR(outs[2], 0.7, 1e-12);
    EXPECT_EQ(outs[3], 0.7) << "the fourth is clamped to the limit itself";
    EXPECT_EQ(outs[4], 0.7);
    EXPECT_EQ(Rules::resetZoom(), 1.0);
    EXPECT_EQ(Rules::zoomMin(), 0.7);
    EXPECT_EQ(Rules::zoomMax(), 1.5);
    EXPECT_EQ(Rules::zoomStep(), 0.1);
}

TEST(MainWindowRules, ChoosingAChatLayoutExpandsTheSideAndFullOnes)
{
    struct Case {
        const char* mode;
        bool expanded, valid, expandedAfter;
    };
    // "bottom" keeps the expanded state it is given, while "sidebar" and "full" force it to true.
    // An unknown mode also leaves the state alone, as the empty string does with true. "Full" is
    // unknown because case matters.
    const Case cases[] = {
        {"bottom", false, true, false},
        {"bottom", true, true, true},
        {"sidebar", false, true, true},
        {"sidebar", true, true, true},
        {"full", false, true, true},
        {"Full", false, false, false},
        {"", true, false, true},
        {"side", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.expanded ? " expanded" : " collapsed"));
        EXPECT_EQ(Rules::isChatMode(c.mode), c.valid);
        EXPECT_EQ(Rules::chatExpandedAfterChoosing(c.mode, c.expanded), c.expandedAfter);
    }
}

TEST(MainWindowRules, RawValuesListTheCasesInOrderAndReadBackExactly)
{
    // The lists are compared as wholes, so adding, removing or reordering a case in either enum's
    // list has to be matched here.
    EXPECT_EQ(Rules::chatModes(), (QStringList{"bottom", "sidebar", "full"}));
    EXPECT_EQ(Rules::sidebarFilters(), (QStringList{"folder", "person", "all", "calls", "memos"}));
    for (const auto& raw : Rules::chatModes())
        EXPECT_EQ(rawValue(*fromRawValue<ChatMode>(raw.toStdString())), raw.toStdString());
    for (const auto& raw : Rules::sidebarFilters())
        EXPECT_EQ(rawValue(*fromRawValue<SidebarFilter>(raw.toStdString())), raw.toStdString());
    // Reading back neither folds case nor trims: a capital letter or a trailing blank gives an
    // empty optional.
    EXPECT_FALSE(fromRawValue<SidebarFilter>("All"));
    EXPECT_FALSE(fromRawValue<ChatMode>("bottom "));
}

// The position is a fraction of the width, x / width, held between 200 / width and 1 - 200 /
// width. At 1000 points that is 0.2 to 0.8, so x = 100 becomes 0.2 and x = 950 becomes 0.8.
TEST(MainWindowRules, TheNotesDividerKeepsBothPanesTwoHundredPointsWide)
{
    struct Case {
        const char* name;
        double x, width, expected;
    };
    // Differs from every computed result in the table, so a case that expects it shows that the
    // old position was kept.
    const double current = 0.37;
    // At 300 points the limits cross: the lower one is 200 / 300 and the upper one 100 / 300.
    // std::clamp requires the lower bound not to exceed the upper, so the order in which the
    // limits are applied matters here.
    const Case cases[] = {
        {"inside the limits", 500, 1000, 0.5},
        {"left of the first limit", 100, 1000, 0.2},
        {"right of the second limit", 950, 1000, 0.8},
        {"past the right edge", 1400, 1000, 0.8},
        // Below 400 points the lower limit wins: the first pane keeps 200.
        {"a narrow view", 150, 300, 200.0 / 300},
        {"a zero width", 150, 0, current},
        {"a negative width", 150, -300, current},
        {"a width that is no number", 150, notANumber, current},
        {"an endless width", 150, endless, current},
        {"an x that is no number", notANumber, 1000, current},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Rules::notesDividerPosition(c.x, c.width, current), c.expected);
    }
}

// The limit is strict: at -10 the title still shows, at -10.5 it is hidden. A change is reported
// only when the new answer differs from the stored one, so further scrolling from -10.5 to -200
// reports nothing.
TEST(MainWindowRules, TheTitleIsHiddenPastTenPointsAndWrittenOnlyOnAChange)
{
    struct Case {
        double minY;
        bool stored, hidden, changes;
    };
    const Case cases[] = {
        {0, false, false, false},
        {-10, false, false, false},
        {-10.5, false, true, true},
        {-10.5, true, true, false},
        {-200, true, true, false},
        {-9, true, false, true},
        {40, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minY << (c.stored ? " stored hidden" : " stored shown"));
        EXPECT_EQ(Rules::isTitleHidden(c.minY), c.hidden);
        EXPECT_EQ(Rules::titleHiddenChanges(c.minY, c.stored), c.changes);
    }
}

// The limit itself belongs to the regular layout: 499.9 is compact, 500 is not.
TEST(MainWindowRules, TheCompactLayoutIsForWindowsNarrowerThanFiveHundred)
{
    EXPECT_TRUE(Rules::isCompact(499));
    EXPECT_TRUE(Rules::isCompact(499.9));
    EXPECT_FALSE(Rules::isCompact(500));
    EXPECT_FALSE(Rules::isCompact(1200));
}

TEST(MainWindowRules, TheEmptyListSaysWhatTheFilterFoundEmpty)
{
    // The second value appears in the heading only for "person". A folder's id is passed in as
    // well, but its heading stays general.
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"all", "", "Your library is empty."},
        {"folder", "2B1C6F0E-0D7A-4B4B-9A52-3C0E3A8F1D11", "This folder is empty."},
        {"calls", "", "No calls yet."},
        {"memos", "", "No voice memos yet."},
        {"person", "Ada Lovelace", "No recordings with Ada Lovelace."},
        // Anything else is read as the whole library.
        {"", "", "Your library is empty."},
    };
    for (const auto& [filter, value, heading] : cases)
        EXPECT_EQ(MainWindowRules::emptyListHeading(filter, value), heading) << filter.toStdString();
}

TEST(MainWindowRules, ElapsedTimeShowsMinutesAndTwoDigitSeconds)
{
    // Minutes are not carried over into hours: 3725 seconds are 62 * 60 + 5 and read "62:05". A
    // negative time is shown as zero.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {65, "1:05"}, {3600, "60:00"}, {3725, "62:05"}, {-4, "0:00"}};
    for (const auto& [seconds, label] : cases)
        EXPECT_EQ(Rules::elapsedTimeLabel(seconds), label) << seconds;
}

// Times are given in UTC and read in Berlin, where the day turns an hour
// (two in summer) before it does in UTC.
TEST(MainWindowRules, TheHomeDateIsTheLocalDayWrittenOutInTheLocale)
{
    const char* saved = std::getenv("TZ");
    // Copied before setenv runs, because the pointer from getenv may no longer be valid after the
    // environment changes.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library read TZ again; changing the variable alone need not affect local time
    // conversions.
    tzset();
    struct Case {
        double secondsSince1970;
        const char* locale;
        const char* expected;
    };
    // Berlin is an hour ahead of UTC in early March, so 23:00 UTC on March 4 is already March 5
    // there, while 22:00 UTC is not. The German row translates the month but keeps the order
    // month, day, year.
    const Case cases[] = {
        {1772712000, "en_US", "March 5, 2026"}, // 12:00 UTC
        {1772665200, "en_US", "March 5, 2026"}, // 23:00 UTC the day before: midnight in Berlin
        {1772661600, "en_US", "March 4, 2026"}, // 22:00 UTC the day before
        {1798156800, "en_US", "December 25, 2026"},
        {1772712000, "de_DE", "M\u00e4rz 5, 2026"},
    };
    // The texts are made while Berlin is set and compared only after the old zone is back.
    std::vector<std::string> texts;
    for (const auto& c : cases)
        texts.push_back(Rules::homeDateText(platform::dateFromSecondsSince1970(c.secondsSince1970), c.locale));
    // An unset TZ is removed again and not written back as empty, since the C library treats an
    // empty TZ as UTC and an unset one as the system's zone.
    saved ? setenv("TZ", previous.c_str(), 1) : unsetenv("TZ");
    tzset();
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], cases[i].expected) << cases[i].secondsSince1970 << " " << cases[i].locale;
}

namespace {

class MainWindowPersonTest : public AppStateTest {};

} // namespace

TEST_F(MainWindowPersonTest, ASpeakerIsNamedByItsStoredNameElseByItsLabel)
{
    auto state = makeState();
    const Uuid named = Uuid::random();
    const Uuid unnamed = Uuid::random();
    const Uuid untranscribed = Uuid::random();
    // Labels count from one: speaker 0 is "Speaker 1" and speaker 1 is "Speaker 2". In the second
    // recording, speaker 2 carries "Ana" as the label of the turn itself, with no stored name.
    state->library().setTranscriptByRecording({
        {named, {helloTurn(0), helloTurn(1), helloTurn(0)}},
        {unnamed, {helloTurn(0), helloTurn(2, "Ana")}},
    });
    // "José" stored composed, asked for with a combining accent below.
    state->library().setSpeakerNamesByRecording({
        {named, {{0, "Ana"}, {3, "Nobody speaks"}}},
        {untranscribed, {{0, "Ana"}}},
        {unnamed, {{5, "Jos\u00e9"}}},
    });
    // The rules keep a pointer to the library, so the state has to outlive them. Names set further
    // down are seen without building a new object.
    const MainWindowRules rules(&state->library());
    struct Case {
        const char* name;
        Uuid recording;
        std::string person;
        bool found;
    };
    // A person is found only if a speaker with at least one turn goes by that name. A stored name
    // hides the label, so "Speaker 1" is gone once speaker 0 is "Ana". Names stored for speakers 3
    // and 5 do not count, because neither has a turn.
    const Case cases[] = {
        {"a stored name", named, "Ana", true},
        {"the label a stored name replaces", named, "Speaker 1", false},
        {"the label of a speaker without a name", named, "Speaker 2", true},
        {"a name stored for no turn's speaker", named, "Nobody speaks", false},
        {"another case", named, "ana", false},
        {"a label whose speaker has no stored name", unnamed, "Ana", true},
        {"the label of the first speaker", unnamed, "Speaker 1", true},
        {"a name of nobody in it", unnamed, "Jose\u0301", false},
        {"names but no transcript", untranscribed, "Ana", false},
        {"a recording the library does not know", Uuid::random(), "Speaker 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules.recordingHasSpeakerNamed(c.recording, c.person), c.found);
        // The string form has to agree with the typed one in every case, with the id passed
        // through its text form.
        EXPECT_EQ(rules.recordingHasSpeakerNamed(QString::fromStdString(c.recording.toString()), QString::fromStdString(c.person)), c.found);
    }
    EXPECT_FALSE(rules.recordingHasSpeakerNamed(QString("not an id"), QString("Ana")));

    // Accents compare by what they mean, not by how they are spelled.
    state->library().setSpeakerNamesByRecording({{unnamed, {{0, "Jos\u00e9"}}}});
    // Speaker 0 has a turn, so the name now counts. The stored "é" is one code point and the one
    // asked for is "e" plus a combining accent; they match as equivalent text, while a plain "e"
    // does not.
    EXPECT_TRUE(rules.recordingHasSpeakerNamed(unnamed, "Jose\u0301"));
    EXPECT_FALSE(rules.recordingHasSpeakerNamed(unnamed, "Jose"));
    EXPECT_FALSE(MainWindowRules(nullptr).recordingHasSpeakerNamed(named, "Ana")) << "without a library no one";
}
