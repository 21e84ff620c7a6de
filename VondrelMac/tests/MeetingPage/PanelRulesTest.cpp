/*
 * Checks static MeetingPageRules functions for playback times, the current turn, the player bar,
 * speaker names and the choice of a merge pair. Each test runs tables of inputs and expected
 * results through direct calls, with no model, player or state, so the cases do not depend on
 * their order.
 */
#include "VondrelMac/MeetingPage/MeetingPageRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace vondrel;
using PanelRules = MeetingPageRules;

namespace {

// The start goes in twice, as timestamp text and as seconds, and the two have to agree.
TranscriptTurn panelRulesTurn(int64_t speaker, const std::string& label, double start)
{
    return {platform::Uuid::random(), label, speaker, TranscriptTurn::timestampFor(start), start, "Words.", false};
}

} // namespace

// Fractions are cut, not rounded, so 59.9 reads 0:59. Minutes run on past 59: 3725 is 62 times 60
// plus 5. Negative and non-finite times read 0:00.
TEST(PanelRules, PlaybackTimesReadMinutesAndSecondsWithoutHours)
{
    struct Case {
        double seconds;
        const char* label;
    };
    const std::vector<Case> cases = {
        {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {-3, "0:00"},
        {0, "0:00"},
        {59.9, "0:59"},
        {61, "1:01"},
        {3725, "62:05"},
        {4000, "66:40"},
        // Past int64: the largest whole second, 9223372036854775807.
        {1e300, "153722867280912930:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelRules::formatPlaybackTime(c.seconds).toStdString(), c.label) << c.seconds;
}

TEST(PanelRules, TheCurrentTurnIsTheLastStartedOnceThePlayerHasMoved)
{
    const std::vector<TranscriptTurn> turns
        = {panelRulesTurn(0, "Speaker 1", 0), panelRulesTurn(1, "Speaker 2", 5), panelRulesTurn(0, "Speaker 1", 10)};
    struct Case {
        bool playing;
        double time;
        std::optional<size_t> current;
    };
    const std::vector<Case> cases = {
        {false, 0, std::nullopt},
        {true, 0, 0},
        {false, 12, 2},
        {true, 7.5, 1},
        {true, 5, 1},
        {false, 4.99, 0},
        {true, -1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelRules::currentTurnIndex(turns, c.playing, c.time), c.current) << c.playing << " at " << c.time;
    EXPECT_EQ(PanelRules::currentTurnIndex({}, true, 3), std::nullopt);
}

TEST(PanelRules, ProgressSkipsAndBarPressesStayWithinTheRecording)
{
    struct Progress {
        double time, duration, progress;
    };
    // The ratio is not limited to 1, as 15 of 10 gives 1.5. A duration of zero or less gives 0
    // instead of a division.
    for (const auto& c : std::vector<Progress>{{5, 10, 0.5}, {15, 10, 1.5}, {5, 0, 0}, {0, -2, 0}})
        EXPECT_DOUBLE_EQ(PanelRules::playbackProgress(c.time, c.duration), c.progress) << c.time << "/" << c.duration;

    struct Skip {
        double time, duration, back, forward;
    };
    // Both skips move 15 seconds and stop at the ends: from 10 back is 0, not -5, and from 55
    // forward is 60, not 70.
    const std::vector<Skip> skips = {
        {10, 60, 0, 25},
        {15, 60, 0, 30},
        {20, 60, 5, 35},
        // Five seconds before the end goes to the end, not past it.
        {55, 60, 40, 60},
        {45, 60, 30, 60},
        {0, 0, 0, 0},
    };
    for (const auto& c : skips) {
        EXPECT_DOUBLE_EQ(PanelRules::skipBackTarget(c.time), c.back) << c.time;
        EXPECT_DOUBLE_EQ(PanelRules::skipForwardTarget(c.time, c.duration), c.forward) << c.time;
    }

    struct Bar {
        double x, width, fraction;
    };
    // A press outside the bar counts as its nearer end, and a bar without width gives 0.
    for (const auto& c : std::vector<Bar>{{-20, 200, 0}, {250, 200, 1}, {50, 200, 0.25}, {10, 0, 0}})
        EXPECT_DOUBLE_EQ(PanelRules::barFraction(c.x, c.width), c.fraction) << c.x << " of " << c.width;
}

TEST(PanelRules, ChipsNameEachSpeakerByItsFirstTurnInOrderOfFirstSpeech)
{
    // Speakers 2 and 0 each have a second turn with another label; those later labels must not
    // replace the first.
    const std::vector<TranscriptTurn> turns = {panelRulesTurn(2, "Ada", 0), panelRulesTurn(0, "Speaker 1", 3),
        panelRulesTurn(2, "Speaker 3", 6), panelRulesTurn(0, "Grace", 9)};
    const std::vector<std::pair<int64_t, std::string>> chips = {{2, "Ada"}, {0, "Speaker 1"}};
    EXPECT_EQ(PanelRules::speakerChipLabels(turns), chips);
    EXPECT_TRUE(PanelRules::speakerChipLabels({}).empty());

    struct Name {
        int64_t speaker;
        SpeakerMap<std::string> names;
        std::string shown;
    };
    // Without a stored name the number shown is the id plus one, so id 9 reads "Speaker 10".
    const std::vector<Name> names = {
        {0, {}, "Speaker 1"},
        {0, {{1, "Ada"}}, "Speaker 1"},
        {1, {{1, "Ada"}}, "Ada"},
        {9, {}, "Speaker 10"},
    };
    for (const auto& c : names)
        EXPECT_EQ(PanelRules::speakerDisplayName(c.speaker, c.names), c.shown) << c.speaker;
}

TEST(PanelRules, AMergeJoinsTwoDifferentSpeakersWithTheFirstTwoAsDefaults)
{
    using Pair = std::optional<std::pair<int64_t, int64_t>>;
    struct Case {
        int64_t from, into;
        std::vector<int64_t> speakers;
        Pair pair;
    };
    // -1 means no pick. The defaults are the first speaker as "from" and the second as "into". In
    // {5, 9}, 9 is not in the list and becomes 5, the same as "from", so there is no pair.
    const std::vector<Case> cases = {
        {-1, -1, {2, 5, 7}, std::pair<int64_t, int64_t>(2, 5)},
        {7, -1, {2, 5, 7}, std::pair<int64_t, int64_t>(7, 5)},
        {-1, 7, {2, 5, 7}, std::pair<int64_t, int64_t>(2, 7)},
        {5, 5, {2, 5, 7}, std::nullopt},
        // The default "from" is the first speaker, picked also as "into".
        {-1, 2, {2, 5, 7}, std::nullopt},
        // Picks of another meeting's speakers stand for the defaults.
        {9, -1, {2, 5, 7}, std::pair<int64_t, int64_t>(2, 5)},
        {7, 9, {2, 5, 7}, std::pair<int64_t, int64_t>(7, 5)},
        {5, 9, {2, 5, 7}, std::nullopt},
        {-1, -1, {4}, std::nullopt},
        {-1, -1, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelRules::mergePair(c.from, c.into, c.speakers), c.pair) << c.from << " into " << c.into;
}
