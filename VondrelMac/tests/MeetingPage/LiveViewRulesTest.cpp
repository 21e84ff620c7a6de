/*
 * Checks the rules behind the live view of a meeting with tables of cases: which turns are shown,
 * how many speakers were heard, and the colours, status text and source labels. The rules are
 * static functions without state, so the cases are independent of each other. Shown turns and
 * speaker count exist in two forms, one for C++ turns and one for the variant lists that QML
 * receives, and liveViewItems turns the first into the second.
 */
#include "VondrelMac/MeetingPage/MeetingPageRules.h"

#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Theme/VondrelColors.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vondrel::MeetingPageRules;
using vondrel::TranscriptTurn;
using vondrel::VondrelColors;
using Row = MeetingPageRules::LiveTurnRow;

namespace {

// Every call draws a new random ID, so two turns are equal in all fields only when one is a copy
// of the other.
TranscriptTurn liveViewTurn(int64_t speaker, double start, const std::string& text)
{
    return {platform::Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker, TranscriptTurn::timestampFor(start),
        start, text, true};
}

// The turns as the library hands them to QML.
QVariantList liveViewItems(const std::vector<TranscriptTurn>& turns)
{
    QVariantList items;
    for (const auto& t : turns)
        items << QVariantMap{{"id", QString::fromStdString(t.id.toString())}, {"speakerLabel", QString::fromStdString(t.speakerLabel)},
            {"speakerLocalID", qint64(t.speakerLocalID)}, {"timestamp", QString::fromStdString(t.timestamp)},
            {"startSec", t.startSec}, {"text", QString::fromStdString(t.text)}, {"isLive", t.isLive}};
    return items;
}

} // namespace

TEST(LiveViewRules, TheLastFourTurnsShowOldestFirstWithTheNewestEmphasised)
{
    std::vector<TranscriptTurn> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(liveViewTurn(i % 2, i * 3.0, "line " + std::to_string(i)));
    // An earlier turn equal to the last one in every field stands out too;
    // one that differs in a single field does not.
    auto repeated = six;
    // Copies the ID as well, which makes turn 3 equal to the last turn.
    repeated[3] = repeated[5];
    auto nearlyRepeated = six;
    nearlyRepeated[4] = nearlyRepeated[5];
    nearlyRepeated[4].isLive = false;

    struct Case {
        const char* name;
        std::vector<TranscriptTurn> turns;
        std::vector<Row> rows;
    };
    // A row holds the turn's index in the whole list and whether it is emphasised. With six turns
    // the window starts at 6 - 4 = 2, so the rows are 2 to 5; with four or fewer it starts at 0.
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {six[0]}, {{0, true}}},
        {"three", {six.begin(), six.begin() + 3}, {{0, false}, {1, false}, {2, true}}},
        {"four", {six.begin(), six.begin() + 4}, {{0, false}, {1, false}, {2, false}, {3, true}}},
        {"six", six, {{2, false}, {3, false}, {4, false}, {5, true}}},
        {"a repeat of the last", repeated, {{2, false}, {3, true}, {4, false}, {5, true}}},
        {"the last but one field", nearlyRepeated, {{2, false}, {3, false}, {4, false}, {5, true}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeetingPageRules::liveTurnRows(c.turns), c.rows) << c.name;
}

TEST(LiveViewRules, TheQmlFormShowsTheSameRowsAndSkipsItemsThatAreNoTurn)
{
    std::vector<TranscriptTurn> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(liveViewTurn(i % 3, i * 2.5, "line " + std::to_string(i)));
    QVariantList items = liveViewItems(six);
    // After both insertions the list has eight items, with the bare number at 0 and the map
    // without an ID at 3. Neither may take up a row or shift the turns.
    items.insert(2, QVariantMap{{"text", "no id"}});
    items.insert(0, QVariant(7));

    const QVariantList rows = MeetingPageRules::liveTurnRows(items);
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto row = rows[i].toMap();
        // Six turns with four shown means that row 0 is turn 2 and row 3 is turn 5, the only one
        // emphasised.
        const auto& turn = six[static_cast<std::size_t>(i + 2)];
        EXPECT_EQ(row["id"].toString().toStdString(), turn.id.toString()) << i;
        EXPECT_EQ(row["speakerLocalID"].toLongLong(), turn.speakerLocalID) << i;
        EXPECT_EQ(row["text"].toString().toStdString(), turn.text) << i;
        EXPECT_EQ(row["emphasised"].toBool(), i == 3) << i;
    }
}

TEST(LiveViewRules, TheSpeakerCountTakesEveryTurnNotOnlyTheShownOnes)
{
    struct Case {
        const char* name;
        std::vector<int64_t> speakers;
        int64_t count;
    };
    // Distinct speakers are counted, not the highest ID: 4, 9, 4, 2 makes three.
    const Case cases[] = {
        {"no turns", {}, 0},
        {"one speaker", {0, 0}, 1},
        {"0, 1, 0", {0, 1, 0}, 2},
        // Speaker 1 spoke only before the four shown turns.
        {"a speaker above the window", {1, 0, 0, 0, 0}, 2},
        {"sparse ids", {4, 9, 4, 2}, 3},
    };
    for (const auto& c : cases) {
        std::vector<TranscriptTurn> turns;
        // The list's size before the push serves as the start time, giving 0, 1, 2 and so on.
        for (const auto speaker : c.speakers)
            turns.push_back(liveViewTurn(speaker, double(turns.size()), "text"));
        EXPECT_EQ(MeetingPageRules::detectedSpeakerCount(turns), c.count) << c.name;
        EXPECT_EQ(MeetingPageRules::detectedSpeakerCount(liveViewItems(turns)), c.count) << c.name;
    }
}

TEST(LiveViewRules, InsightColoursCompareTheCategoryExactly)
{
    // The caller passes this fallback, and every category other than the two exact names receives
    // it. A different case or a trailing space is enough to miss.
    const QColor secondary("#6b5f52");
    struct Case {
        const char* category;
        QColor color;
    };
    const Case cases[] = {
        {"Action Item", VondrelColors::tomato()},
        {"Key Point", VondrelColors::violet()},
        {"Question", secondary},
        {"action item", secondary},
        {"KEY POINT", secondary},
        {"Action Item ", secondary},
        {"", secondary},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeetingPageRules::suggestionColor(c.category, secondary), c.color) << c.category;
}

TEST(LiveViewRules, TheRunningTimeCountsMinutesPastTheHourAndSaysWhenPaused)
{
    struct Case {
        qint64 seconds;
        bool paused;
        const char* text;
    };
    // Minutes are not carried into hours: 62 * 60 + 5 = 3725 seconds reads 62:05. Seconds are
    // padded to two digits and minutes are not.
    const Case cases[] = {
        {0, false, "0:00"},
        {75, false, "1:15"},
        {3600, false, "60:00"},
        {62 * 60 + 5, false, "62:05"},
        {62 * 60 + 5, true, "62:05 paused"},
        {0, true, "0:00 paused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeetingPageRules::liveStatusText(c.seconds, c.paused), c.text) << c.seconds << " " << c.paused;
}

TEST(LiveViewRules, EachSourceHasItsLabel)
{
    struct Case {
        const char* source;
        const char* label;
    };
    // A source outside the known ones, here the plain mic, gets an empty label rather than its raw
    // name.
    const Case cases[] = {
        {"macSystem", "System Audio"},
        {"iosMic", "Mic"},
        {"iosPhoneCall", "Phone Call"},
        {"upload", "Upload"},
        {"mic", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeetingPageRules::sourceLabel(c.source), c.label) << c.source;
}
